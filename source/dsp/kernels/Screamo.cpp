// Plain per-sample reference: plainFilter<FilterKind::screamo> in tests/dsp/references/PlainFilters.h.
#include "dsp/kernels/Screamo.h"

#include "dsp/HotLoop.h"
#include "dsp/blocks/Tanh.h"

// Four-lane values stay within inlined code (see SimdMath.h).
#pragma GCC diagnostic ignored "-Wpsabi"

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
    using FilterCore::runLength;

    controls.beginBlock(sampleRate, slide(FilterCore::Controls::glideMs));
    FilterCore::Stage first = stage1, second = stage2; // in registers: the outputs could alias them
    FilterCore::Run c;
    alignas(16) double resonanceInput[runLength];
    alignas(32) double driven[2][runLength];

    for (int start = 0; start < n; start += runLength)
    {
        const int m = n - start < runLength ? n - start : runLength;
        const double* const l = in[0] + start;
        const double* const r = in[1] + start;
        const double* const y = in[3] + start;
        double* const outL = out[0] + start;
        double* const outR = out[1] + start;

        for (int i = 0; i < m; ++i)
            resonanceInput[i] = curve(y[i], 0.0, 0.8, 1.0);
        if (controls.fill(c, in[2] + start, resonanceInput, m))
            controls.storeGliding(c); // two interleaved recursions leave too little slack for the cubics

        // The input shaper and the output tanh lie outside the feedback loops: they run as
        // passes of their own, four samples at a time, which leaves the loops only the recursions.
        alignas(32) double drive[runLength + 3];
        for (int i = 0; i < m; ++i)
            drive[i] = 3.0 * y[i] + 1.0; // not smoothed
        int four = 0;
        for (; four + 4 <= m; four += 4)
        {
            const Double4 d = loadV<Double4>(drive + four);
            storeV(tanhV(loadV<Double4>(l + four) * d), driven[0] + four);
            storeV(tanhV(loadV<Double4>(r + four) * d), driven[1] + four);
        }
        for (; four < m; ++four)
            storePair(tanhV(loadPair(l, r, four) * drive[four]), driven[0], driven[1], four);

        // The second stage runs one sample behind the first. The stages' feedback loops are
        // independent, so interleaving them lets both run at once.
        first.begin(c, 0, loadPair(driven[0], driven[1], 0));
        Double2 bp1 = first.bandpass();
        Double2 lp1 = first.lowpass(c, 0, bp1);
        if (m > 1)
            first.advance(c, 0, bp1, loadPair(driven[0], driven[1], 1));
        else
            first.end(c, 0, bp1);
        second.begin(c, 0, lp1);

        for (int i = 1; i < m; ++i)
        {
            bp1 = first.bandpass();
            const Double2 lp1Next = first.lowpass(c, i, bp1);
            if (i + 1 < m)
                first.advance(c, i, bp1, loadPair(driven[0], driven[1], i + 1));
            else
                first.end(c, i, bp1);

            const Double2 bp2 = second.bandpass();
            storePair(bp2 + second.lowpass(c, i - 1, bp2), outL, outR, i - 1);
            second.advance(c, i - 1, bp2, lp1Next);
        }
        const Double2 bp2 = second.bandpass();
        storePair(bp2 + second.lowpass(c, m - 1, bp2), outL, outR, m - 1);
        second.end(c, m - 1, bp2);

        for (four = 0; four + 4 <= m; four += 4)
        {
            storeV(tanhV(loadV<Double4>(outL + four)), outL + four);
            storeV(tanhV(loadV<Double4>(outR + four)), outR + four);
        }
        for (; four < m; ++four)
            storePair(tanhV(loadPair(outL, outR, four)), outL, outR, four);
    }

    stage1 = first;
    stage2 = second;
}

} // namespace Quorvane::Screamo
