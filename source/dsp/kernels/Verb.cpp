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
    // The sample loop is split into stages that each run over a chunk of samples. Every line is
    // still read and written in sample order within its own stage, and every read that crosses
    // stages (cross-feeds, output taps) reaches further back than a chunk is long, so the result
    // is the same, bit for bit, as running all stages sample by sample.
    constexpr int chunkLength = 64; // shorter than the shortest such read (121 samples)

    /** One input diffuser over a chunk: an allpass writing w = in - k d and passing d + k w.
        What recirculates is flushed, so a dying tail ends in exact zeros, not denormals. */
    void diffuse(Delay& line, int64_t tap, double k, double* v, int m) noexcept
    {
        for (int i = 0; i < m; ++i)
        {
            const double d = line.readTap(tap);
            const double w = flushDenormal(v[i] - k * d);
            line.write(w);
            line.advance();
            v[i] = d + k * w;
        }
    }

    /** Half of the tank over a chunk: modulated allpass, long delay, damping, allpass, long delay. */
    double runHalf(Delay& l1, double centre, Delay& l2, int64_t tap2, Delay& l3, int64_t tap3, Delay& l4,
                   double damping, const double* diffused, const double* feed, const double* lfo, const double* g,
                   int m) noexcept
    {
        for (int i = 0; i < m; ++i)
        {
            const double t1 = l1.readLinear(centre + 16.0 * lfo[i]);
            const double w = flushDenormal(diffused[i] + g[i] * feed[i] + 0.7 * t1);
            l1.write(w);
            const double t2 = l2.readTap(tap2);
            l2.write(t1 - 0.7 * w);
            damping = flushDenormal(0.5 * damping + 0.5 * t2);
            const double t3 = l3.readTap(tap3);
            const double w3 = flushDenormal(g[i] * damping - 0.5 * t3);
            l3.write(w3);
            l4.write(t3 + 0.5 * w3);
            l1.advance();
            l2.advance();
            l3.advance();
            l4.advance();
        }
        return damping;
    }
} // namespace

void State::process(const double* const* in, double* const* out, int n)
{
    const double c = slideCoefficient(60.0, sr);
    const double p = sr * 0.001 * 10.0;
    const uint32_t stepA = phaseIncrement(0.07, phaseFactor);
    const uint32_t stepB = phaseIncrement(0.1, phaseFactor);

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

        const double decayTarget = curve(x[0], 0.01, 0.88, 2.0);
        if (isConstant(x, m) && isSettled(decay, decayTarget, c))
            std::fill(gains, gains + m, clampValue(decay, 0.0, 1.0));
        else
            for (int i = 0; i < m; ++i)
            {
                decay = smooth(decay, curve(x[i], 0.01, 0.88, 2.0), c);
                gains[i] = clampValue(decay, 0.0, 1.0);
            }

        // Predelay and input filter, then the four diffusers.
        double v[chunkLength];
        {
            double filter = inputFilter;
            for (int i = 0; i < m; ++i)
            {
                const double u = predelay.readLinear(p);
                predelay.write(0.5 * (inL[i] + inR[i]));
                predelay.advance();
                filter = flushDenormal(filter + 0.5 * (u - filter));
                v[i] = filter;
            }
            inputFilter = filter;
        }
        diffuse(diffuser1, 142, 0.75, v, m);
        diffuse(diffuser2, 107, 0.75, v, m);
        diffuse(diffuser3, 379, 0.625, v, m);
        diffuse(diffuser4, 277, 0.625, v, m);

        // LFOs, cross-feeds and output taps, all read before the tank writes of this chunk:
        // at sample i a tap D is D - i behind the lines' position at the chunk start.
        double lfoA[chunkLength], lfoB[chunkLength], feedA[chunkLength], feedB[chunkLength];
        double left[chunkLength], right[chunkLength];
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
        for (int i = 0; i < m; ++i)
        {
            feedA[i] = b4.readTap(3163 - i);
            feedB[i] = a4.readTap(3720 - i);
            left[i] = 0.6
                      * (b2.readTap(266 - i) + b2.readTap(2974 - i) + b4.readTap(1996 - i) - a4.readTap(1066 - i)
                         - b3.readTap(1913 - i) - a3.readTap(187 - i) - a2.readTap(1990 - i));
            right[i] = 0.6
                       * (a2.readTap(353 - i) + a4.readTap(2673 - i) + a2.readTap(3627 - i) - b3.readTap(335 - i)
                          - b2.readTap(2111 - i) - b4.readTap(121 - i) - a3.readTap(1228 - i));
        }

        // The two tank halves; the modulated allpass of half A follows LFO B and vice versa.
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
