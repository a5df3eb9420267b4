// Plain per-sample reference: plainVerb in tests/dsp/references/PlainVerb.h.
#include "dsp/kernels/Verb.h"

#include "dsp/HotLoop.h"

#include <algorithm>

namespace Quorvane::Verb
{

void State::reset()
{
    b1.reset(924);
    a1.reset(688);
    b2.reset(4217);
    b4.reset(3163);
    b3.reset(2656);
    a4.reset(3720);
    a3.reset(1800);
    a2.reset(4453);
    diffuser1.reset(142);
    diffuser2.reset(107);
    diffuser3.reset(379);
    diffuser4.reset(277);
    // The predelay's length is fixed by the first reset (at 44.1 kHz); later resets only clear it.
    predelay.reset((long) (sampleRate * 0.1));

    decay = mix = inputFilter = dampingA = dampingB = 0.0;
    phaseA = phaseB = 0;
    phaseFactor = safeDivide(4294967296.0, sampleRate);
}

namespace
{
    // The sample loop runs as stages over chunks of samples. Every read of a line reaches
    // further back than a chunk is long, so a stage can take a whole chunk of a tap at once:
    // the result is what running all stages sample by sample gives, and most of the work
    // becomes plain array arithmetic on the lines themselves.
    constexpr int chunkLength = 64; // shorter than the shortest tap (107 samples)

    /** One input diffuser: an allpass writing w = in - k d and passing d + k w. What
        recirculates is flushed, so a dying tail ends in exact zeros rather than denormals. */
    [[gnu::always_inline]] inline void diffuse(Delay& line, int64_t tap, double k, double* v, int m) noexcept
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

    /** One half of the tank: modulated allpass, long delay, damping, allpass, long delay. */
    struct Half
    {
        Delay& modulated;
        double centre;
        Delay& longDelay;
        int64_t longTap;
        Delay& allpass;
        int64_t allpassTap;
        Delay& last;
        double& damping;
    };

    /** Both halves over a chunk. They are independent within it (each sees the other only
        through the cross-feeds taken before), so their damping recursions run side by side. */
    [[gnu::always_inline]] inline void runTank(Half a, Half b, const double* diffused, const double* feedA, const double* feedB,
                 const double* lfoA, const double* lfoB, const double* g, int m) noexcept
    {
        // The modulated allpass of half A follows LFO B and vice versa.
        double delaysA[chunkLength], delaysB[chunkLength], t1A[chunkLength], t1B[chunkLength];
        for (int i = 0; i < m; ++i)
        {
            delaysA[i] = a.centre + 16.0 * lfoB[i];
            delaysB[i] = b.centre + 16.0 * lfoA[i];
        }
        a.modulated.readLinearRun(delaysA, t1A, m);
        b.modulated.readLinearRun(delaysB, t1B, m);

        double s1A[chunkLength], s1B[chunkLength], s2A[chunkLength], s2B[chunkLength];
        double* wA = a.modulated.runSlot(s1A, m);
        double* wB = b.modulated.runSlot(s1B, m);
        double* yA = a.longDelay.runSlot(s2A, m);
        double* yB = b.longDelay.runSlot(s2B, m);
        for (int i = 0; i < m; ++i)
        {
            wA[i] = flushed(diffused[i] + g[i] * feedA[i] + 0.7 * t1A[i]);
            yA[i] = t1A[i] - 0.7 * wA[i];
        }
        for (int i = 0; i < m; ++i)
        {
            wB[i] = flushed(diffused[i] + g[i] * feedB[i] + 0.7 * t1B[i]);
            yB[i] = t1B[i] - 0.7 * wB[i];
        }

        // The long delays' taps are further back than the runs just placed in them.
        double s3A[chunkLength], s3B[chunkLength], s4A[chunkLength], s4B[chunkLength];
        double s5A[chunkLength], s5B[chunkLength], s6A[chunkLength], s6B[chunkLength];
        const double* t2A = a.longDelay.readRun(a.longTap, s3A, m);
        const double* t2B = b.longDelay.readRun(b.longTap, s3B, m);
        const double* t3A = a.allpass.readRun(a.allpassTap, s4A, m);
        const double* t3B = b.allpass.readRun(b.allpassTap, s4B, m);
        double* w3A = a.allpass.runSlot(s5A, m);
        double* w3B = b.allpass.runSlot(s5B, m);
        double* y4A = a.last.runSlot(s6A, m);
        double* y4B = b.last.runSlot(s6B, m);
        double dampA = a.damping, dampB = b.damping;
        for (int i = 0; i < m; ++i)
        {
            dampA = flushDenormal(0.5 * dampA + 0.5 * t2A[i]);
            dampB = flushDenormal(0.5 * dampB + 0.5 * t2B[i]);
            const double uA = flushed(g[i] * dampA - 0.5 * t3A[i]);
            const double uB = flushed(g[i] * dampB - 0.5 * t3B[i]);
            y4A[i] = t3A[i] + 0.5 * uA;
            y4B[i] = t3B[i] + 0.5 * uB;
            w3A[i] = uA;
            w3B[i] = uB;
        }
        a.damping = dampA;
        b.damping = dampB;

        a.modulated.writeRun(wA, m);
        b.modulated.writeRun(wB, m);
        a.longDelay.writeRun(yA, m);
        b.longDelay.writeRun(yB, m);
        a.allpass.writeRun(w3A, m);
        b.allpass.writeRun(w3B, m);
        a.last.writeRun(y4A, m);
        b.last.writeRun(y4B, m);
    }

    /** 0.6 times the signed sum of seven taps over a chunk. */
    [[gnu::always_inline]] inline void outputTaps(const Delay* const* lines, const int64_t* taps, double* dst, int m) noexcept
    {
        double scratch[7][chunkLength];
        const double* t[7];
        for (int k = 0; k < 7; ++k)
            t[k] = lines[k]->readRun(taps[k], scratch[k], m);
        for (int i = 0; i < m; ++i)
            dst[i] = 0.6 * (t[0][i] + t[1][i] + t[2][i] - t[3][i] - t[4][i] - t[5][i] - t[6][i]);
    }
    /** Y and the decay gain X sets, smoothed over a chunk. Held controls that have settled skip
        the per-sample smoothing. */
    [[gnu::always_inline]] inline void smoothControls(State& s, const double* x, const double* y, double c, double* mixes,
                                                      double* gains, int m) noexcept
    {
        if (isConstant(y, m) && isSettled(s.mix, y[0], c))
            std::fill(mixes, mixes + m, s.mix);
        else
            for (int i = 0; i < m; ++i)
                mixes[i] = s.mix = smooth(s.mix, y[i], c);

        if (isConstant(x, m) && isSettled(s.decay, curve(x[0], 0.01, 0.88, 2.0), c))
            std::fill(gains, gains + m, clampValue(s.decay, 0.0, 1.0));
        else
            for (int i = 0; i < m; ++i)
            {
                s.decay = smooth(s.decay, curve(x[i], 0.01, 0.88, 2.0), c);
                gains[i] = clampValue(s.decay, 0.0, 1.0);
            }
    }

    /** The mono input through the predelay of p samples into v. */
    [[gnu::always_inline]] inline void predelayed(Delay& predelay, const double* inL, const double* inR, double p, double* v,
                                                  int m) noexcept
    {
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
    }

    /** The input filter over v in place, and the two LFOs' values over the chunk: the filter's
        recursion leaves room for the LFOs in the same loop. */
    [[gnu::always_inline]] inline void filterInputAndRunLfos(State& s, uint32_t stepA, uint32_t stepB, double* v,
                                                             double* lfoA, double* lfoB, int m) noexcept
    {
        double filter = s.inputFilter;
        uint32_t pa = s.phaseA, pb = s.phaseB;
        for (int i = 0; i < m; ++i)
        {
            v[i] = filter = flushDenormal(filter + 0.5 * (v[i] - filter));
            lfoA[i] = s.table.fastValue(pa);
            lfoB[i] = s.table.fastValue(pb);
            pa += stepA;
            pb += stepB;
        }
        s.inputFilter = filter;
        s.phaseA = pa;
        s.phaseB = pb;
    }
} // namespace

QUORVANE_HOT_LOOP void State::process(const double* const* in, double* const* out, int n)
{
    const double c = slide(60.0);
    const double p = sampleRate * 0.001 * 10.0;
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

        double mixes[chunkLength], gains[chunkLength];
        smoothControls(*this, in[2] + start, in[3] + start, c, mixes, gains, m);

        double v[chunkLength], lfoA[chunkLength], lfoB[chunkLength];
        predelayed(predelay, inL, inR, p, v, m);
        filterInputAndRunLfos(*this, stepA, stepB, v, lfoA, lfoB, m);

        diffuse(diffuser1, 142, 0.75, v, m);
        diffuse(diffuser2, 107, 0.75, v, m);
        diffuse(diffuser3, 379, 0.625, v, m);
        diffuse(diffuser4, 277, 0.625, v, m);

        // Cross-feeds and output taps, taken before the tank writes of this chunk: each half
        // reads the other's last line as it was before either writes it.
        double feedScratchA[chunkLength], feedScratchB[chunkLength], left[chunkLength], right[chunkLength];
        const double* feedA = b4.readRun(3163, feedScratchA, m);
        const double* feedB = a4.readRun(3720, feedScratchB, m);
        outputTaps(leftLines, leftTaps, left, m);
        outputTaps(rightLines, rightTaps, right, m);

        runTank({ a1, 672.0, a2, 4453, a3, 1800, a4, dampingA }, { b1, 908.0, b2, 4217, b3, 2656, b4, dampingB }, v,
                feedA, feedB, lfoA, lfoB, gains, m);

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
