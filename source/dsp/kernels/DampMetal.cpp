#include "dsp/kernels/DampMetal.h"

#include "dsp/FastMath.h"

namespace Quorvane::DampMetal
{

void State::reset()
{
    tone = 0.0;
    delayTime = 0.0;
    leftFeedback = rightFeedback = 0.0;
    leftLine.reset("m_delay_4", 192000);
    rightLine.reset("m_delay_3", 192000);
}

void State::process(const double* const* in, double* const* out, int n)
{
    const double c = slideCoefficient(30.0, sr);
    const double* inL = in[0];
    const double* inR = in[1];
    const double* x = in[2];
    const double* y = in[3];
    double* outL = out[0];
    double* outR = out[1];

    // Histories live in registers during the block: the line writes could alias them.
    double smoothTone = tone;
    double smoothDelay = delayTime;
    double2 feedback { leftFeedback, rightFeedback };

    for (int i = 0; i < n; ++i)
    {
        smoothTone = smooth(smoothTone, x[i], c);
        const double damping = 0.25 * smoothTone + 0.3;
        smoothDelay = smooth(smoothDelay, sr * 0.001 * curve(x[i], 1.0, 40.0, 2.0), c);
        const double drive = 0.4 * y[i] + 0.6;

        const double2 input { inL[i], inR[i] };
        const double2 echo { leftLine.readCubic(smoothDelay), rightLine.readCubic(smoothDelay) };
        const double2 saturated = fastTanh(splat(drive) * echo);
        const double2 next = feedback + (saturated - feedback) * splat(damping);
        const double2 written = input + next;
        leftLine.write(written[0]);
        rightLine.write(written[1]);
        leftLine.advance();
        rightLine.advance();
        feedback = flushDenormal(next);

        const double2 output = splat(0.5) * (input + echo);
        outL[i] = output[0];
        outR[i] = output[1];
    }

    tone = smoothTone;
    delayTime = smoothDelay;
    leftFeedback = feedback[0];
    rightFeedback = feedback[1];
}

} // namespace Quorvane::DampMetal
