#include "dsp/kernels/PingPong.h"

#include <limits>

namespace Quorvane::PingPong
{

void State::reset()
{
    depth = 0.0;
    delayTime = 0.0;
    l1 = l2 = r1 = r2 = 0.0;
    leftLine.reset("m_delay_6", 400000);
    rightLine.reset("m_delay_5", 400000);
}

void State::process(const double* const* in, double* const* out, int n)
{
    const double c = slideCoefficient(60.0, sr);
    const double beatMs = beatLengthMs(tempo);
    const double* inL = in[0];
    const double* inR = in[1];
    const double* x = in[2];
    const double* y = in[3];
    double* outL = out[0];
    double* outR = out[1];

    // Histories live in registers during the block: the line writes could alias them.
    double smoothDepth = depth, smoothDelay = delayTime;
    double left1 = l1, left2 = l2, right1 = r1, right2 = r2;

    // The division only changes when X does; it is looked up again only then.
    double targetOf = std::numeric_limits<double>::quiet_NaN();
    double target = 0.0;

    for (int i = 0; i < n; ++i)
    {
        smoothDepth = smooth(smoothDepth, y[i], c);
        const double wet = 0.5 * smoothDepth + 0.1;

        if (x[i] != targetOf)
        {
            targetOf = x[i];
            target = sr * 0.001 * tempoDivisionMs(roundHalfAway(curve(targetOf, 1.0, 11.0, 1.0)), beatMs);
        }
        smoothDelay = smooth(smoothDelay, target, c);

        const double o = leftLine.readLinear(smoothDelay);
        const double w = rightLine.readLinear(smoothDelay);
        const double f = curve(smoothDepth, 0.3, 0.98, 1.0);

        // Right echo into the left line, left echo into the right line.
        const double nl1 = left1 + (f * w - left1) * 0.999;
        const double nl2 = left2 + (nl1 - left2) * 0.25;
        const double nr1 = right1 + (f * o - right1) * 0.999;
        const double nr2 = right2 + (nr1 - right2) * 0.25;

        leftLine.write(0.5 * (inL[i] + inR[i]) + foldUnit(nl2));
        rightLine.write(foldUnit(nr2));
        leftLine.advance();
        rightLine.advance();

        left1 = flushDenormal(nl1);
        left2 = flushDenormal(nl2);
        right1 = flushDenormal(nr1);
        right2 = flushDenormal(nr2);

        outL[i] = inL[i] + (o - inL[i]) * wet;
        outR[i] = inR[i] + (w - inR[i]) * wet;
    }

    depth = smoothDepth;
    delayTime = smoothDelay;
    l1 = left1;
    l2 = left2;
    r1 = right1;
    r2 = right2;
}

} // namespace Quorvane::PingPong
