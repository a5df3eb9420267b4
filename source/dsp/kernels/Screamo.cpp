#include "dsp/kernels/Screamo.h"

namespace Quorvane::Screamo
{

void State::reset() noexcept
{
    controls.reset();
    stage1.reset();
    stage2.reset();
}

void State::process(const double* const* in, double* const* out, int n) noexcept
{
    controls.beginBlock(sr);
    for (int i = 0; i < n; ++i)
    {
        const double y = in[3][i];
        controls.step(in[2][i], curve(y, 0.0, 0.8, 1.0));

        const double drive = 3.0 * y + 1.0; // not smoothed
        const Double2 u = tanhPair(loadPair(in[0], in[1], i) * drive);
        const Double2 lp1 = stage1.lowpass(u, controls).lp;
        const auto second = stage2.lowpass(lp1, controls);
        storePair(tanhPair(second.bp + second.lp), out[0], out[1], i);
    }
}

} // namespace Quorvane::Screamo
