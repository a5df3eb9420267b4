#pragma once

// PAN AMP as it reads: the pan law and the level curve with the library's pow every sample.

#include "dsp/KernelRuntime.h"
#include "helpers/KernelDriver.h"

#include <cmath>

namespace references
{

using testing_support::KernelOutput;
using testing_support::KernelSignals;

inline KernelOutput plainPanAmp(const KernelSignals& in, double sr, double /*bpm*/)
{
    using namespace Quorvane;
    KernelOutput out { std::vector<double>(in.l.size()), std::vector<double>(in.l.size()) };
    const double c = slideCoefficient(60.0, sr);
    double pan = 0.0, level = 0.0;
    for (size_t i = 0; i < in.l.size(); ++i)
    {
        pan = flushDenormal(pan + (in.x[i] - pan) * c);
        level = flushDenormal(level + (in.y[i] - level) * c);
        const double a = 1.5 * std::pow(level, 1.5);
        out.l[i] = in.l[i] * (pan > 0.5 ? 2.0 * (1.0 - pan) : 1.0) * a;
        out.r[i] = in.r[i] * (pan > 0.5 ? 1.0 : 2.0 * pan) * a;
    }
    return out;
}

} // namespace references
