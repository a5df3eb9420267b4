#include "dsp/kernels/Verb.h"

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
    // One input diffuser: writes w = in - k d and returns d + k w. What recirculates in an
    // allpass is flushed, so a dying tail ends in exact zeros rather than denormals.
    inline double diffuse(Delay& line, double tap, double k, double input) noexcept
    {
        const double d = line.readStep(tap);
        const double w = flushDenormal(input - k * d);
        line.write(w);
        return d + k * w;
    }
} // namespace

void State::process(const double* const* in, double* const* out, int n)
{
    const double c = slideCoefficient(60.0, sr);
    const double p = sr * 0.001 * 10.0;
    const uint32_t stepA = phaseIncrement(0.07, phaseFactor);
    const uint32_t stepB = phaseIncrement(0.1, phaseFactor);
    const double* inL = in[0];
    const double* inR = in[1];
    const double* x = in[2];
    const double* y = in[3];

    for (int i = 0; i < n; ++i)
    {
        mix = smooth(mix, y[i], c);
        decay = smooth(decay, curve(x[i], 0.01, 0.88, 2.0), c);
        const double g = clampValue(decay, 0.0, 1.0);

        const double u = predelay.readLinear(p);
        predelay.write(0.5 * (inL[i] + inR[i]));

        inputFilter = flushDenormal(inputFilter + 0.5 * (u - inputFilter));

        double v = diffuse(diffuser1, 142.0, 0.75, inputFilter);
        v = diffuse(diffuser2, 107.0, 0.75, v);
        v = diffuse(diffuser3, 379.0, 0.625, v);
        const double diffused = diffuse(diffuser4, 277.0, 0.625, v);

        const double mA = table.value(phaseA);
        const double mB = table.value(phaseB);
        phaseA += stepA;
        phaseB += stepB;

        // Cross-feed: each half reads the other's last line before either writes it.
        const double feedA = b4.readStep(3163.0);
        const double feedB = a4.readStep(3720.0);

        // Output taps, read before this sample's writes.
        const double left = 0.6
                            * (b2.readStep(266.0) + b2.readStep(2974.0) + b4.readStep(1996.0) - a4.readStep(1066.0)
                               - b3.readStep(1913.0) - a3.readStep(187.0) - a2.readStep(1990.0));
        const double right = 0.6
                             * (a2.readStep(353.0) + a4.readStep(2673.0) + a2.readStep(3627.0) - b3.readStep(335.0)
                                - b2.readStep(2111.0) - b4.readStep(121.0) - a3.readStep(1228.0));

        // Tank half A.
        {
            const double t1 = a1.readLinear(672.0 + 16.0 * mB);
            const double w = flushDenormal(diffused + g * feedA + 0.7 * t1);
            a1.write(w);
            const double t2 = a2.readStep(4453.0);
            a2.write(t1 - 0.7 * w);
            dampingA = flushDenormal(0.5 * dampingA + 0.5 * t2);
            const double t3 = a3.readStep(1800.0);
            const double w3 = flushDenormal(g * dampingA - 0.5 * t3);
            a3.write(w3);
            a4.write(t3 + 0.5 * w3);
        }

        // Tank half B.
        {
            const double t1 = b1.readLinear(908.0 + 16.0 * mA);
            const double w = flushDenormal(diffused + g * feedB + 0.7 * t1);
            b1.write(w);
            const double t2 = b2.readStep(4217.0);
            b2.write(t1 - 0.7 * w);
            dampingB = flushDenormal(0.5 * dampingB + 0.5 * t2);
            const double t3 = b3.readStep(2656.0);
            const double w3 = flushDenormal(g * dampingB - 0.5 * t3);
            b3.write(w3);
            b4.write(t3 + 0.5 * w3);
        }

        predelay.advance();
        diffuser1.advance();
        diffuser2.advance();
        diffuser3.advance();
        diffuser4.advance();
        a1.advance();
        a2.advance();
        a3.advance();
        a4.advance();
        b1.advance();
        b2.advance();
        b3.advance();
        b4.advance();

        out[0][i] = inL[i] + (left - inL[i]) * mix;
        out[1][i] = inR[i] + (right - inR[i]) * mix;
    }
}

} // namespace Quorvane::Verb
