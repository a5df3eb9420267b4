/*
 * Compiles each kernel-based processor's template instance here, once, so that files including
 * EffectProcessors.h use these instances through its extern declarations instead of building their
 * own.
 */
#include "dsp/EffectProcessors.h"

namespace Quorvane
{

// A kernel added to the header's extern list needs its line here as well, kept in the same order
// as that list.
template class KernelProcessor<PanAmp::State>;
template class KernelProcessor<PingPong::State>;
template class KernelProcessor<Metalizer::State>;
template class KernelProcessor<RingTrasher::State>;
template class KernelProcessor<Chore::State>;
template class KernelProcessor<Drilla::State>;
template class KernelProcessor<PeakEQ::State>;
template class KernelProcessor<NotchEQ::State>;
template class KernelProcessor<Lowpass::State>;
template class KernelProcessor<Highpass::State>;
template class KernelProcessor<Bandpass::State>;
template class KernelProcessor<Screamo::State>;
template class KernelProcessor<BotDelay::State>;
template class KernelProcessor<Lofi::State>;
template class KernelProcessor<Verb::State>;
template class KernelProcessor<Pitcha::State>;
template class KernelProcessor<Ring::State>;
template class KernelProcessor<Phased::State>;
template class KernelProcessor<Saturate::State>;
template class KernelProcessor<Fold::State>;
template class KernelProcessor<Transient::State>;
template class KernelProcessor<Vowel::State>;
template class KernelProcessor<Spectre::State>;

} // namespace Quorvane
