/*
 * Declares one final processor class per kernel, each a KernelProcessor over that kernel's State
 * with no members of its own, so all audio handling lives in the shared template. The template
 * instances are declared extern here and defined in EffectProcessors.cpp, and EffectTypes.cpp
 * builds the classes through its table of types. Adding an effect takes an include, an extern line
 * and a class here, an instantiation in the .cpp, an enum value and a table row, each in the same
 * place in type order.
 */
#pragma once

// The effect processors: one kernel each in the frame every kernel-based effect shares.
// Their order here is the effect type order (dsp/EffectTypes.cpp holds the table).

#include "dsp/KernelProcessor.h"
#include "dsp/kernels/PanAmp.h"
#include "dsp/kernels/PingPong.h"
#include "dsp/kernels/Metalizer.h"
#include "dsp/kernels/RingTrasher.h"
#include "dsp/kernels/Chore.h"
#include "dsp/kernels/Drilla.h"
#include "dsp/kernels/PeakEQ.h"
#include "dsp/kernels/NotchEQ.h"
#include "dsp/kernels/Lowpass.h"
#include "dsp/kernels/Highpass.h"
#include "dsp/kernels/Bandpass.h"
#include "dsp/kernels/Screamo.h"
#include "dsp/kernels/BotDelay.h"
#include "dsp/kernels/Lofi.h"
#include "dsp/kernels/Verb.h"
#include "dsp/kernels/Pitcha.h"
#include "dsp/kernels/Ring.h"
#include "dsp/kernels/Phased.h"
#include "dsp/kernels/Saturate.h"
#include "dsp/kernels/Fold.h"
#include "dsp/kernels/Transient.h"
#include "dsp/kernels/Vowel.h"
#include "dsp/kernels/Spectre.h"

namespace Quorvane
{

// Compiled once, in EffectProcessors.cpp.
extern template class KernelProcessor<PanAmp::State>;
// Each extern declaration tells every file including this header that the instance is built
// elsewhere, which keeps these templates from being compiled again in each of those files.
extern template class KernelProcessor<PingPong::State>;
extern template class KernelProcessor<Metalizer::State>;
extern template class KernelProcessor<RingTrasher::State>;
extern template class KernelProcessor<Chore::State>;
extern template class KernelProcessor<Drilla::State>;
extern template class KernelProcessor<PeakEQ::State>;
extern template class KernelProcessor<NotchEQ::State>;
extern template class KernelProcessor<Lowpass::State>;
extern template class KernelProcessor<Highpass::State>;
extern template class KernelProcessor<Bandpass::State>;
extern template class KernelProcessor<Screamo::State>;
extern template class KernelProcessor<BotDelay::State>;
extern template class KernelProcessor<Lofi::State>;
extern template class KernelProcessor<Verb::State>;
extern template class KernelProcessor<Pitcha::State>;
extern template class KernelProcessor<Ring::State>;
extern template class KernelProcessor<Phased::State>;
extern template class KernelProcessor<Saturate::State>;
extern template class KernelProcessor<Fold::State>;
extern template class KernelProcessor<Transient::State>;
extern template class KernelProcessor<Vowel::State>;
extern template class KernelProcessor<Spectre::State>;

// Type 1 of the enum; type 0, THRU, is the EffectProcessor base itself and has no class here, so
// these 23 classes run from panAmp to spectre.
class PanAmpProcessor final : public KernelProcessor<PanAmp::State> {};
class PingPongProcessor final : public KernelProcessor<PingPong::State> {};
class MetalizerProcessor final : public KernelProcessor<Metalizer::State> {};
class RingTrasherProcessor final : public KernelProcessor<RingTrasher::State> {};
class ChoreProcessor final : public KernelProcessor<Chore::State> {};
class DrillaProcessor final : public KernelProcessor<Drilla::State> {};
class PeakEQProcessor final : public KernelProcessor<PeakEQ::State> {};
class NotchEQProcessor final : public KernelProcessor<NotchEQ::State> {};
class LowpassProcessor final : public KernelProcessor<Lowpass::State> {};
class HighpassProcessor final : public KernelProcessor<Highpass::State> {};
class BandpassProcessor final : public KernelProcessor<Bandpass::State> {};
class ScreamoProcessor final : public KernelProcessor<Screamo::State> {};
class BotDelayProcessor final : public KernelProcessor<BotDelay::State> {};
class LofiProcessor final : public KernelProcessor<Lofi::State> {};
class VerbProcessor final : public KernelProcessor<Verb::State> {};
class PitchaProcessor final : public KernelProcessor<Pitcha::State> {};
class RingProcessor final : public KernelProcessor<Ring::State> {};
class PhasedProcessor final : public KernelProcessor<Phased::State> {};
class SaturateProcessor final : public KernelProcessor<Saturate::State> {};
class FoldProcessor final : public KernelProcessor<Fold::State> {};
class TransientProcessor final : public KernelProcessor<Transient::State> {};
class VowelProcessor final : public KernelProcessor<Vowel::State> {};
// Spectre is the last type, and numEffectTypes is defined from it, so an effect appended after it
// also needs that definition moved to the new last value.
class SpectreProcessor final : public KernelProcessor<Spectre::State> {};

} // namespace Quorvane
