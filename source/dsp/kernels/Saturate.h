#pragma once

#include "dsp/HotLoop.h"
#include "dsp/blocks/Waveshaper.h"

namespace Quorvane::Saturate
{

/** SATURATE: tanh of the mono sum driven 1 to 20 times by X, blended in by Y. */
struct Design
{
    static constexpr double mixMs = 30.0;
    static constexpr double driveMs = 30.0;
    static double driveTarget(double x) noexcept { return curve(x, 1.0, 20.0, 1.5); }
    static Double2 shape(Double2 v) noexcept { return tanhPair(v); }
};

using State = Waveshaper::ShaperState<Design>;

} // namespace Quorvane::Saturate

QUORVANE_KERNEL_INSTANCE(Quorvane::Waveshaper::ShaperState<Quorvane::Saturate::Design>);
