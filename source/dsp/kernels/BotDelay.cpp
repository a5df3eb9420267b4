#include "dsp/kernels/BotDelay.h"

#include "dsp/FastMath.h"

#include <limits>

namespace Quorvane::BotDelay
{

void State::reset()
{
    delayTime = 0.0;
    shifter.reset();
    inverseRate = 1.0 / sr;
    leftEchoLine.reset("m_delay_4", 400000);
    rightEchoLine.reset("m_delay_3", 400000);
    leftShifterLine.reset("m_delay_2", 200000);
    rightShifterLine.reset("m_delay_1", 200000);
}

void State::process(const double* const* in, double* const* out, int n)
{
    const double c20 = slideCoefficient(20.0, sr);
    const double c30 = slideCoefficient(30.0, sr);
    inverseRate = 1.0 / sr;
    const double beatMs = beatLengthMs(tempo);
    const double* inL = in[0];
    const double* inR = in[1];
    const double* x = in[2];
    const double* y = in[3];
    double* outL = out[0];
    double* outR = out[1];

    // Histories live in registers during the block: the line writes could alias them.
    double smoothDelay = delayTime;
    TwoHeadShifter heads = shifter;

    // What X and Y select is recomputed only when they change.
    double delayOf = std::numeric_limits<double>::quiet_NaN();
    double delayTarget = 0.0;
    double depthOf = std::numeric_limits<double>::quiet_NaN();
    double feedback = 0.0, increment = 0.0, windowTarget = 0.0;
    bool zeroInterval = true;

    for (int i = 0; i < n; ++i)
    {
        if (x[i] != delayOf)
        {
            delayOf = x[i];
            delayTarget = sr * 0.001 * tempoDivisionMs(roundHalfAway(curve(delayOf, 1.0, 11.0, 1.0)), beatMs);
        }
        smoothDelay = smooth(smoothDelay, delayTarget, c20);

        const double echoL = leftEchoLine.readCubic(smoothDelay);
        const double echoR = rightEchoLine.readCubic(smoothDelay);

        if (y[i] != depthOf)
        {
            depthOf = y[i];
            feedback = curve(depthOf, 0.3, 0.8, 1.2);
            const double semitones = clampValue(curve(depthOf, 0.0, 24.0, 1.0), -48.0, 48.0);
            const double windowMs = curve(1.0 - depthOf, 60.0, 200.0, 1.5);
            increment = (noteToHz(60.0 + semitones) - 261.625977) * safeDivide(-3.795, windowMs) * inverseRate;
            windowTarget = windowMs * sr * 0.001;
            zeroInterval = semitones == 0.0;
        }

        heads.step(increment, windowTarget, c30, zeroInterval);
        const double2 shifted = fastTanh(double2 { heads.read(leftShifterLine), heads.read(rightShifterLine) });

        leftEchoLine.write(inL[i] + shifted[0]);
        rightEchoLine.write(inR[i] + shifted[1]);
        leftShifterLine.write(echoL * feedback);
        rightShifterLine.write(echoR * feedback);
        leftEchoLine.advance();
        rightEchoLine.advance();
        leftShifterLine.advance();
        rightShifterLine.advance();

        outL[i] = 0.5 * (inL[i] + echoL);
        outR[i] = 0.5 * (inR[i] + echoR);
    }

    delayTime = smoothDelay;
    shifter = heads;
}

} // namespace Quorvane::BotDelay
