#pragma once

// Kernels that run both channels in step keep them in the two lanes of a Double2: their block
// as pairs (the paired reads of two delay lines are in DelayLine.h).

#include "dsp/KernelRuntime.h"
#include "dsp/blocks/SimdMath.h"

namespace Quorvane
{

/** A kernel block seen as pairs: the audio of sample i in and out as one Double2, X and Y
    as they come. */
struct StereoBlock
{
    const double* left;
    const double* right;
    const double* x;
    const double* y;
    double* outLeft;
    double* outRight;
    int n;

    StereoBlock(const double* const* in, double* const* out, int numSamples) noexcept
        : left(in[0]), right(in[1]), x(in[2]), y(in[3]), outLeft(out[0]), outRight(out[1]), n(numSamples)
    {
    }

    Double2 input(int i) const noexcept { return loadPair(left, right, i); }
    void output(int i, Double2 v) const noexcept { storePair(v, outLeft, outRight, i); }

    /** X and Y each hold one value over the whole (non-empty) block. */
    bool controlsConstant() const noexcept { return n > 0 && isConstant(x, n) && isConstant(y, n); }
};

} // namespace Quorvane
