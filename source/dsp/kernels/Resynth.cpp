#include "dsp/kernels/Resynth.h"

#include "dsp/SimdMath.h"

#include <algorithm>

namespace Quorvane::Resynth
{

namespace
{
    double targetFundamental(double x) noexcept { return noteToHz(curve(x, 36.0, 59.0, 1.0)); }

    constexpr int chunkLength = 64;
} // namespace

void State::reset()
{
    line.reset("m_delay_65", 400000);
    tone = fundamental = baseDelay = 0.0;
    first = second = Resonators {};
    targetOf = 0.0;
    target = targetFundamental(0.0);
    polesFundamental = polesTone = -1.0;
}

void State::updatePoles(double omega) noexcept
{
    if (fundamental == polesFundamental && tone == polesTone)
        return;
    polesFundamental = fundamental;
    polesTone = tone;
    // Harmonic k at k times the fundamental, with a bandwidth of 1/K of its frequency, so that
    // every harmonic has the same relative width.
    const double widthDivisor = 89.0 * (1.0 - tone) + 10.0;
    // exp(-k u) as the k-th power of exp(-u): within a few rounding steps of the direct call
    // (below 1e-14 relative), and one exp instead of eight while the controls move.
    const double r1 = std::exp(-safeDivide(fundamental, widthDivisor) * omega);
    double r = 1.0;
    for (int k = 0; k < numHarmonics; ++k)
    {
        r *= r1;
        radius[k] = r;
        radiusSquared[k] = r * r;
        gain[k] = 1.0 - r;
        feedback[k] = 2.0 * r * std::cos((k + 1) * fundamental * omega);
    }
}

double State::resonate(const double* taps) noexcept
{
    // Both resonators of all harmonics side by side; the second is the first one's form
    // applied to the first's output, with its own histories.
    double z[numHarmonics];
    for (int k = 0; k < numHarmonics; ++k)
    {
        const double v = feedback[k] * first.y1[k] - radiusSquared[k] * first.y2[k]
                         + gain[k] * (taps[k] - radius[k] * first.x2[k]);
        first.x2[k] = first.x1[k];
        first.x1[k] = taps[k];
        first.y2[k] = first.y1[k];
        first.y1[k] = flushed(v);

        const double w = feedback[k] * second.y1[k] - radiusSquared[k] * second.y2[k]
                         + gain[k] * (first.y1[k] - radius[k] * second.x2[k]);
        second.x2[k] = second.x1[k];
        second.x1[k] = first.y1[k];
        second.y2[k] = second.y1[k];
        second.y1[k] = flushed(w);
        z[k] = w;
    }

    double sum = 0.0;
    for (int k = 0; k < numHarmonics; ++k)
        sum += z[k];
    return sum;
}

// Built once: the x86-64-v3 clone ran five times slower here (a stalled store in the
// resonator bank), until that is understood.
void State::process(const double* const* in, double* const* out, int n)
{
    const double c = slideCoefficient(20.0, sr);
    const double omega = safeDivide(twoPi, sr);
    const double msToSamples = sr * 0.001;

    for (int start = 0; start < n; start += chunkLength)
    {
        const int m = std::min(chunkLength, n - start);
        const double* inL = in[0] + start;
        const double* inR = in[1] + start;
        const double* x = in[2] + start;
        const double* y = in[3] + start;
        double* outL = out[0] + start;
        double* outR = out[1] + start;

        if (isConstant(x, m) && x[0] != targetOf)
        {
            targetOf = x[0];
            target = targetFundamental(targetOf);
        }
        const double delayTarget = msToSamples * curve(y[0], 1.0, 400.0, 2.0);

        // With all three smoothers resting and the shortest tap longer than the chunk, the
        // taps are fixed delays: a chunk of each is read at once, then the chunk's input written.
        const bool held = isConstant(x, m) && isConstant(y, m) && isSettled(tone, x[0], c)
                          && isSettled(fundamental, target, c) && isSettled(baseDelay, delayTarget, c);
        const double b = clampValue(baseDelay, 1.0, 50000.0);

        if (held && b >= chunkLength + 1)
        {
            updatePoles(omega);
            const double drive = 8.0 * (1.0 - tone) + 2.0;

            double taps[numHarmonics][chunkLength];
            for (int k = 0; k < numHarmonics; ++k)
                line.readLinearRun((k + 1) * b, taps[k], m);

            double scratch[chunkLength];
            double* slot = line.runSlot(scratch, m);
            for (int i = 0; i < m; ++i)
                slot[i] = 0.5 * (inL[i] + inR[i]);
            line.writeRun(slot, m);

            double sums[chunkLength + 1];
            for (int i = 0; i < m; ++i)
            {
                double sampleTaps[numHarmonics];
                for (int k = 0; k < numHarmonics; ++k)
                    sampleTaps[k] = taps[k][i];
                sums[i] = drive * resonate(sampleTaps);
            }
            sums[m] = 0.0;
            // Two samples at a time through the paired tanh.
            for (int i = 0; i < m; i += 2)
            {
                const Double2 wet = tanhPair(Double2 { sums[i], sums[i + 1] });
                outL[i] = outR[i] = wet[0];
                if (i + 1 < m)
                    outL[i + 1] = outR[i + 1] = wet[1];
            }
            continue;
        }

        for (int i = 0; i < m; ++i)
        {
            tone = smooth(tone, x[i], c);
            const double h = 1.0 - tone;

            if (x[i] != targetOf)
            {
                targetOf = x[i];
                target = targetFundamental(targetOf);
            }
            fundamental = smooth(fundamental, target, c);

            baseDelay = smooth(baseDelay, msToSamples * curve(y[i], 1.0, 400.0, 2.0), c);
            const double base = clampValue(baseDelay, 1.0, 50000.0);

            updatePoles(omega);

            double sampleTaps[numHarmonics];
            for (int k = 0; k < numHarmonics; ++k)
                sampleTaps[k] = line.readLinear((k + 1) * base);
            const double wet = tanhPair(splat((8.0 * h + 2.0) * resonate(sampleTaps)))[0];
            line.write(0.5 * (inL[i] + inR[i]));
            line.advance();

            outL[i] = wet;
            outR[i] = wet;
        }
    }
}

} // namespace Quorvane::Resynth
