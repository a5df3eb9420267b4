#pragma once

#include "dsp/HotLoop.h"
#include "dsp/blocks/Waveshaper.h"

namespace Quorvane::Fold
{

/** FOLD: a sine of the mono sum driven 1 to 40 times by X, so loud input folds back on
    itself; blended in by Y. */
struct Design
{
    static constexpr double mixMs = 60.0;
    static constexpr double driveMs = 120.0;
    static double driveTarget(double x) noexcept { return curve(x, 1.0, 40.0, 2.0); }
    static Double2 shape(Double2 v) noexcept { return sinPair(v); }
};

using State = Waveshaper::ShaperState<Design>;

} // namespace Quorvane::Fold

QUORVANE_KERNEL_INSTANCE(Quorvane::Waveshaper::ShaperState<Quorvane::Fold::Design>);
