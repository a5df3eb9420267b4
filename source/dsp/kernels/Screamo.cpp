#include "dsp/kernels/Screamo.h"

#include "dsp/HotLoop.h"

namespace Quorvane::Screamo
{

void State::reset() noexcept
{
    controls.reset();
    stage1.reset();
    stage2.reset();
}

QUORVANE_HOT_LOOP void State::process(const double* const* in, double* const* out, int n) noexcept
{
    if (n <= 0)
        return;

    controls.beginBlock(sr);
    FilterCore::Stage first = stage1, second = stage2; // in registers: the outputs could alias them

    const auto stageOne = [&](int i) noexcept
    {
        const double y = in[3][i];
        controls.step(in[2][i], curve(y, 0.0, 0.8, 1.0));
        const double drive = 3.0 * y + 1.0; // not smoothed
        const Double2 u = tanhPair(loadPair(in[0], in[1], i) * drive);
        return first.lowpass(u, controls.coefficients).lp;
    };
    const auto stageTwo = [&](int i, Double2 lp1, const FilterCore::Coefficients& c) noexcept
    {
        const auto taps = second.lowpass(lp1, c);
        storePair(tanhPair(taps.bp + taps.lp), out[0], out[1], i);
    };

    // The second stage runs one sample behind the first. The stages' feedback loops are
    // independent, so interleaving them lets both run at once; the arithmetic is unchanged.
    Double2 pending = stageOne(0);
    for (int i = 1; i < n; ++i)
    {
        const FilterCore::Coefficients previous = controls.coefficients;
        const Double2 next = stageOne(i);
        stageTwo(i - 1, pending, previous);
        pending = next;
    }
    stageTwo(n - 1, pending, controls.coefficients);

    stage1 = first;
    stage2 = second;
}

} // namespace Quorvane::Screamo
