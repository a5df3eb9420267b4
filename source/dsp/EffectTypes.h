#pragma once

#include "dsp/EffectProcessor.h"

#include <memory>

namespace Quorvane
{

/** Effect types, by the value of a block's type parameter: 0 is "THRU", then the 23 effects. */
enum EffectType
{
    thru = 0, panAmp, pingPong, metalizer, ringTrasher, chore, drilla, peakEQ, notchEQ, lowpass,
    highpass, bandpass, screamo, botDelay, lofi, verb, pitcha, ring, phased, saturate, fold,
    transient, vowel, spectre
};

constexpr int numEffectTypes = 24;

/** Builds the processor of an effect type, clamped to 0..23. */
std::unique_ptr<EffectProcessor> createEffectProcessor(int index);

} // namespace Quorvane
