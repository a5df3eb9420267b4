#include "dsp/kernels/Resynth.h"

namespace Quorvane::Resynth
{

namespace
{
    double targetFundamental(double x) noexcept { return noteToHz(curve(x, 36.0, 59.0, 1.0)); }
} // namespace

Pole resonatorPole(int k, double fundamental, double widthDivisor, double omega) noexcept
{
    const double fk = k * fundamental;
    // Bandwidth fk / K Hz: every harmonic has the same relative width.
    const double r = std::exp(-safeDivide(fk, widthDivisor) * omega);
    return { r, 2.0 * r * std::cos(fk * omega) };
}

void State::reset()
{
    line.reset("m_delay_65", 400000);
    tone = fundamental = baseDelay = 0.0;
    for (int k = 0; k < numHarmonics; ++k)
        first[k] = second[k] = Resonator {};
    targetOf = 0.0;
    target = targetFundamental(0.0);
    polesFundamental = polesTone = -1.0;
}

void State::process(const double* const* in, double* const* out, int n)
{
    const double c = slideCoefficient(20.0, sr);
    const double omega = safeDivide(6.2831853071796, sr);
    const double msToSamples = sr * 0.001;
    const double* inL = in[0];
    const double* inR = in[1];
    const double* x = in[2];
    const double* y = in[3];

    for (int i = 0; i < n; ++i)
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
        const double b = clampValue(baseDelay, 1.0, 50000.0);

        const double drive = 8.0 * h + 2.0;

        if (fundamental != polesFundamental || tone != polesTone)
        {
            polesFundamental = fundamental;
            polesTone = tone;
            const double widthDivisor = 89.0 * h + 10.0;
            for (int k = 0; k < numHarmonics; ++k)
            {
                const Pole pole = resonatorPole(k + 1, fundamental, widthDivisor, omega);
                radius[k] = pole.r;
                radiusSquared[k] = pole.r * pole.r;
                gain[k] = 1.0 - pole.r;
                feedback[k] = pole.a;
            }
        }

        double sum = 0.0;
        for (int k = 0; k < numHarmonics; ++k)
        {
            const double input = line.readLinear((k + 1) * b);
            const double r = radius[k], a = feedback[k], r2 = radiusSquared[k], g = gain[k];

            auto& p = first[k];
            const double v = a * p.y1 - r2 * p.y2 + g * (input - r * p.x2);
            p.x2 = p.x1;
            p.x1 = input;
            p.y2 = p.y1;
            p.y1 = flushDenormal(v);

            // The second resonator is the first one's form applied to v, with its own histories.
            auto& s = second[k];
            const double z = a * s.y1 - r2 * s.y2 + g * (v - r * s.x2);
            s.x2 = s.x1;
            s.x1 = p.y1;
            s.y2 = s.y1;
            s.y1 = flushDenormal(z);

            sum += z;
        }

        const double wet = std::tanh(drive * sum);
        line.write(0.5 * (inL[i] + inR[i]));
        line.advance();

        out[0][i] = wet;
        out[1][i] = wet;
    }
}

} // namespace Quorvane::Resynth
