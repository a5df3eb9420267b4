/*
 * Explicitly instantiates KernelProcessor<Resynth::State>, so its code is compiled here once.
 */
#include "dsp/processors/ResynthProcessor.h"

namespace Quorvane
{

template class KernelProcessor<Resynth::State>;

} // namespace Quorvane
