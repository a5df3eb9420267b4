#pragma once

// RING TRASHER as it reads: the phase distorted around its gliding knee, the table read
// through value(), the fold through the library sine.

#include "dsp/KernelRuntime.h"
#include "helpers/KernelDriver.h"

#include <algorithm>
#include <cmath>

namespace references
{

using testing_support::KernelOutput;
using testing_support::KernelSignals;

/** RING TRASHER written sample by sample as it reads, reading the table through value(). */
inline KernelOutput plainRingTrasher(const KernelSignals& in, double sampleRate, double /*bpm*/)
{
    using namespace Quorvane;
    KernelOutput out { std::vector<double>(in.l.size()), std::vector<double>(in.l.size()) };
    CosineTable table;
    const double c = slideCoefficient(60.0, sampleRate), k = 1.0 / sampleRate;
    double mix = 0.0, phase = 0.0, knee = 0.0;
    for (size_t i = 0; i < in.l.size(); ++i)
    {
        mix = smooth(mix, in.y[i], c);
        phase = wrapUnit(phase + k * noteToHz(curve(in.x[i], 36.0, 107.0, 1.0)));
        knee = smooth(knee, 0.98, c);
        const double m = clampValue(knee, 0.0, 1.0);
        const double q = phase < m ? safeDivide(phase, m) : (m != 1.0 ? 1.0 - (phase - m) / (1.0 - m) : phase);
        const double t = table.value(phaseFromFraction(q));
        out.l[i] = in.l[i] + (std::sin(20.0 * in.l[i]) * t - in.l[i]) * mix;
        out.r[i] = in.r[i] + (std::sin(20.0 * in.r[i]) * t - in.r[i]) * mix;
    }
    return out;
}

} // namespace references
