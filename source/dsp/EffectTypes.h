#pragma once

#include "dsp/EffectProcessor.h"

#include <memory>

namespace Quorvane
{

/** Effect types, by the value of a block's type parameter: 0 is "THRU", then the 23 effects.
    The order is fixed: presets, host projects and the editor depend on it. The table of
    names and processors in EffectTypes.cpp follows it (checked there at compile time). */
enum EffectType
{
    thru = 0, panAmp, pingPong, metalizer, ringTrasher, chore, drilla, peakEQ, notchEQ, lowpass,
    highpass, bandpass, screamo, botDelay, lofi, verb, pitcha, ring, phased, saturate, fold,
    transient, vowel, spectre
};

constexpr int numEffectTypes = spectre + 1;

/** Builds the processor of an effect type, clamped to 0..numEffectTypes - 1. */
std::unique_ptr<EffectProcessor> createEffectProcessor(int index);

/** The name the user sees for an effect type, clamped as above. */
const char* effectName(int index);

} // namespace Quorvane
