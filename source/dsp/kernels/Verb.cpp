#include "dsp/kernels/Verb.h"

#include <algorithm>

namespace Quorvane::Verb
{

bool State::hasMemory() const noexcept
{
    return table.isValid() && predelay.isValid() && diffuser1.isValid() && diffuser2.isValid()
           && diffuser3.isValid() && diffuser4.isValid() && a1.isValid() && a2.isValid() && a3.isValid()
           && a4.isValid() && b1.isValid() && b2.isValid() && b3.isValid() && b4.isValid();
}

void State::reset()
{
    b1.reset("m_delay_4", 924);
    a1.reset("m_delay_5", 688);
    b2.reset("m_delay_6", 4217);
    b4.reset("m_delay_7", 3163);
    b3.reset("m_delay_8", 2656);
    a4.reset("m_delay_9", 3720);
    a3.reset("m_delay_10", 1800);
    a2.reset("m_delay_11", 4453);
    diffuser1.reset("m_delay_12", 142);
    diffuser2.reset("m_delay_13", 107);
    diffuser3.reset("m_delay_14", 379);
    diffuser4.reset("m_delay_15", 277);
    // The predelay's length is fixed by the first reset (at 44.1 kHz); later resets only clear it.
    predelay.reset("m_delay_16", (long) (sr * 0.1));

    decay = mix = inputFilter = dampingA = dampingB = 0.0;
    phaseA = phaseB = 0;
    phaseFactor = safeDivide(4294967296.0, sr);
}

namespace
{
    // The sample loop runs as stages over chunks of samples. Every read of a line reaches
    // further back than a chunk is long, so a stage can take a whole chunk of a tap at once:
    // the result is what running all stages sample by sample gives, and most of the work
    // becomes plain array arithmetic on the lines themselves.
    constexpr int chunkLength = 64; // shorter than the shortest tap (107 samples)

    // flushDenormal in the form the compiler vectorises (the same values).
    inline double flushed(double v) noexcept { return std::abs(v) < 0x1p-1021 ? 0.0 : v; }

    /** One input diffuser: an allpass writing w = in - k d and passing d + k w. What
        recirculates is flushed, so a dying tail ends in exact zeros rather than denormals. */
    void diffuse(Delay& line, int64_t tap, double k, double* v, int m) noexcept
    {
        double readScratch[chunkLength], writeScratch[chunkLength];
        const double* d = line.readRun(tap, readScratch, m);
        double* w = line.runSlot(writeScratch, m);
        // One pass: a short line's run may write sample j where sample i < j reads.
        for (int i = 0; i < m; ++i)
        {
            const double di = d[i];
            const double wi = flushed(v[i] - k * di);
            w[i] = wi;
            v[i] = di + k * wi;
        }
        line.writeRun(w, m);
    }

    /** Half of the tank: modulated allpass, long delay, damping, allpass, long delay. */
    double runHalf(Delay& line1, double centre, Delay& line2, int64_t tap2, Delay& line3, int64_t tap3, Delay& line4,
                   double damping, const double* diffused, const double* feed, const double* lfo, const double* g,
                   int m) noexcept
    {
        double t1[chunkLength], delays[chunkLength], damped[chunkLength];
        double scratch1[chunkLength], scratch2[chunkLength], scratch3[chunkLength], scratch4[chunkLength];

        for (int i = 0; i < m; ++i)
            delays[i] = centre + 16.0 * lfo[i];
        line1.readLinearRun(delays, t1, m);

        double* w = line1.runSlot(scratch1, m);
        for (int i = 0; i < m; ++i)
            w[i] = flushed(diffused[i] + g[i] * feed[i] + 0.7 * t1[i]);

        const double* t2 = line2.readRun(tap2, scratch2, m);
        for (int i = 0; i < m; ++i)
            damped[i] = damping = flushDenormal(0.5 * damping + 0.5 * t2[i]);

        double* y = line2.runSlot(scratch3, m);
        for (int i = 0; i < m; ++i)
            y[i] = t1[i] - 0.7 * w[i];
        line1.writeRun(w, m);
        line2.writeRun(y, m);

        const double* t3 = line3.readRun(tap3, scratch2, m);
        double* w3 = line3.runSlot(scratch1, m);
        double* y4 = line4.runSlot(scratch4, m);
        for (int i = 0; i < m; ++i)
        {
            const double t = t3[i];
            const double wi = flushed(g[i] * damped[i] - 0.5 * t);
            w3[i] = wi;
            y4[i] = t + 0.5 * wi;
        }
        line3.writeRun(w3, m);
        line4.writeRun(y4, m);
        return damping;
    }

    /** 0.6 times the signed sum of seven taps over a chunk. */
    void outputTaps(const Delay* const* lines, const int64_t* taps, double* dst, int m) noexcept
    {
        double scratch[7][chunkLength];
        const double* t[7];
        for (int k = 0; k < 7; ++k)
            t[k] = lines[k]->readRun(taps[k], scratch[k], m);
        for (int i = 0; i < m; ++i)
            dst[i] = 0.6 * (t[0][i] + t[1][i] + t[2][i] - t[3][i] - t[4][i] - t[5][i] - t[6][i]);
    }
} // namespace

void State::process(const double* const* in, double* const* out, int n)
{
    const double c = slideCoefficient(60.0, sr);
    const double p = sr * 0.001 * 10.0;
    const uint32_t stepA = phaseIncrement(0.07, phaseFactor);
    const uint32_t stepB = phaseIncrement(0.1, phaseFactor);

    // Three taps added, four subtracted, per side.
    const Delay* const leftLines[7] = { &b2, &b2, &b4, &a4, &b3, &a3, &a2 };
    const int64_t leftTaps[7] = { 266, 2974, 1996, 1066, 1913, 187, 1990 };
    const Delay* const rightLines[7] = { &a2, &a4, &a2, &b3, &b2, &b4, &a3 };
    const int64_t rightTaps[7] = { 353, 2673, 3627, 335, 2111, 121, 1228 };

    for (int start = 0; start < n; start += chunkLength)
    {
        const int m = std::min(chunkLength, n - start);
        const double* inL = in[0] + start;
        const double* inR = in[1] + start;
        const double* x = in[2] + start;
        const double* y = in[3] + start;

        // Controls. Held controls that have settled skip the per-sample smoothing.
        double mixes[chunkLength], gains[chunkLength];
        if (isConstant(y, m) && isSettled(mix, y[0], c))
            std::fill(mixes, mixes + m, mix);
        else
            for (int i = 0; i < m; ++i)
                mixes[i] = mix = smooth(mix, y[i], c);

        if (isConstant(x, m) && isSettled(decay, curve(x[0], 0.01, 0.88, 2.0), c))
            std::fill(gains, gains + m, clampValue(decay, 0.0, 1.0));
        else
            for (int i = 0; i < m; ++i)
            {
                decay = smooth(decay, curve(x[i], 0.01, 0.88, 2.0), c);
                gains[i] = clampValue(decay, 0.0, 1.0);
            }

        // Predelay (mono input) and input filter.
        double v[chunkLength];
        if (p >= chunkLength + 1)
        {
            double scratch[chunkLength];
            predelay.readLinearRun(p, v, m);
            double* slot = predelay.runSlot(scratch, m);
            for (int i = 0; i < m; ++i)
                slot[i] = 0.5 * (inL[i] + inR[i]);
            predelay.writeRun(slot, m);
        }
        else
        {
            // A predelay shorter than the chunk (very low rates) reads what this chunk writes.
            for (int i = 0; i < m; ++i)
            {
                v[i] = predelay.readLinear(p);
                predelay.write(0.5 * (inL[i] + inR[i]));
                predelay.advance();
            }
        }
        {
            double filter = inputFilter;
            for (int i = 0; i < m; ++i)
                v[i] = filter = flushDenormal(filter + 0.5 * (v[i] - filter));
            inputFilter = filter;
        }

        diffuse(diffuser1, 142, 0.75, v, m);
        diffuse(diffuser2, 107, 0.75, v, m);
        diffuse(diffuser3, 379, 0.625, v, m);
        diffuse(diffuser4, 277, 0.625, v, m);

        double lfoA[chunkLength], lfoB[chunkLength];
        {
            uint32_t pa = phaseA, pb = phaseB;
            for (int i = 0; i < m; ++i)
            {
                lfoA[i] = table.fastValue(pa);
                lfoB[i] = table.fastValue(pb);
                pa += stepA;
                pb += stepB;
            }
            phaseA = pa;
            phaseB = pb;
        }

        // Cross-feeds and output taps, taken before the tank writes of this chunk: each half
        // reads the other's last line as it was before either writes it.
        double feedScratchA[chunkLength], feedScratchB[chunkLength], left[chunkLength], right[chunkLength];
        const double* feedA = b4.readRun(3163, feedScratchA, m);
        const double* feedB = a4.readRun(3720, feedScratchB, m);
        outputTaps(leftLines, leftTaps, left, m);
        outputTaps(rightLines, rightTaps, right, m);

        // The modulated allpass of half A follows LFO B and vice versa.
        dampingA = runHalf(a1, 672.0, a2, 4453, a3, 1800, a4, dampingA, v, feedA, lfoB, gains, m);
        dampingB = runHalf(b1, 908.0, b2, 4217, b3, 2656, b4, dampingB, v, feedB, lfoA, gains, m);

        double* outL = out[0] + start;
        double* outR = out[1] + start;
        for (int i = 0; i < m; ++i)
        {
            outL[i] = inL[i] + (left[i] - inL[i]) * mixes[i];
            outR[i] = inR[i] + (right[i] - inR[i]) * mixes[i];
        }
    }
}

} // namespace Quorvane::Verb
