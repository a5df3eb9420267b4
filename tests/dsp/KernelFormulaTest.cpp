// The pan amp and the nine filter, equaliser and shaper kernels against their formulas written
// out plainly: one history set per channel, library tanh, tan, sin and cos on every sample,
// nothing cached. The kernels share work between channels, cache what depends only on steady
// controls and use a faster tanh; over a sweep of the controls they must still render the same
// signal.

#include "dsp/EffectTypes.h"
#include "dsp/KernelRuntime.h"
#include "dsp/EffectProcessors.h"
#include "helpers/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

using namespace Quorvane;

namespace
{

using Signal = std::vector<double>;

// One stereo test signal: left and right audio plus the X and Y control streams, all the same
// length and read at the same sample index.
struct Inputs
{
    Signal l, r, x, y;
};

/** Noise with a loud stretch on both channels, and X and Y alternating between held values
    (including both ends) and per-sample ramps, so every cache is both hit and missed. The last
    quarter holds Y at 1 (the filters' highest Q, the peak's largest boost) while X holds at 1
    and then sweeps slowly down and up through the cutoffs where the Q is no longer tamed. */
Inputs makeSweep(int n)
{
    // The generator is reseeded with 17 on every call, so both sample rates get the same noise
    // sequence and only the length differs.
    Inputs s { Signal((size_t) n), Signal((size_t) n), Signal((size_t) n), Signal((size_t) n) };
    juce::Random random(17);
    const double held[] = { 0.0, 1.0, 0.5, 0.13, 0.91, 0.0, 0.72, 1.0 };
    const int segment = 6000;
    const int resonant = n - n / 4;
    for (int i = 0; i < n; ++i)
    {
        // Every third 20000-sample stretch is loud. Samples 20000 to 39999 are scaled by 2.5 and
        // samples 0 to 19999 by 0.8, which pushes the saturating stages well into their curves.
        const double gain = (i / 20000) % 3 == 1 ? 2.5 : 0.8;
        s.l[(size_t) i] = gain * (2.0 * random.nextDouble() - 1.0);
        s.r[(size_t) i] = gain * (2.0 * random.nextDouble() - 1.0);

        if (i < resonant)
        {
            // The first three quarters run in 6000-sample segments. Even segments hold X at held[k
            // % 8] and Y at held[(k + 3) % 8]; odd segments ramp X from a to b while Y ramps from
            // b to a. For k = 1, X goes 1.0 to 0.91 and Y goes 0.91 to 1.0.
            const int k = i / segment;
            const double t = (double) (i % segment) / segment;
            const double a = held[k % 8], b = held[(k + 3) % 8];
            s.x[(size_t) i] = k % 2 == 0 ? a : a + (b - a) * t;
            s.y[(size_t) i] = k % 2 == 0 ? b : b + (a - b) * t;
        }
        else
        {
            // In the last quarter t runs from 0 to 1. X holds at 1 until t = 0.25, then follows
            // 0.7 + 0.3 cos(4π(t − 0.25)): it starts at 1 with no jump, falls to 0.4 at t = 0.5,
            // returns to 1 at 0.75 and ends at 0.4.
            const double t = (double) (i - resonant) / (n - resonant);
            s.x[(size_t) i] = t < 0.25 ? 1.0 : 0.7 + 0.3 * std::cos(4.0 * juce::MathConstants<double>::pi * (t - 0.25));
            s.y[(size_t) i] = 1.0;
        }
    }
    return s;
}

using Reference = std::function<void(const Inputs&, double sampleRate, Signal& outL, Signal& outR)>;

//==============================================================================
// Resonant filters and Screamo.

struct RefCore
{
    // Two integrator states of one filter core. drive scales the bandpass state inside its tanh.
    double s1 = 0.0, s2 = 0.0, drive = 1.04;
};

// g is the prewarped tan of the cutoff, e normalises the feedback loop and h is k + g, the weight
// on s1 in the feedback.
struct RefCoefficients
{
    double g, e, h;
};

enum class Kind { lowpass, highpass, bandpass, screamo };

void referenceFilter(Kind kind, const Inputs& in, double sr, Signal& outL, Signal& outR)
{
    // Both glides start at 0, as the kernels do after a reset, so the early samples also test the
    // clamp at 60 Hz.
    double cutoff = 0.0, resonance = 0.0;
    RefCore cores[2][2];
    // One glide coefficient, fixed per sample rate, is shared by cutoff and resonance.
    const double c = slideCoefficient(120.0, sr);

    for (size_t i = 0; i < in.l.size(); ++i)
    {
        const double X = in.x[i], Y = in.y[i];
        cutoff = flushDenormal(cutoff + (curve(X, 100.0, 11000.0, 2.0) - cutoff) * c);
        // SCREAMO maps Y onto 0 to 0.8 before gliding; the other filters glide Y unchanged.
        const double resonanceInput = kind == Kind::screamo ? curve(Y, 0.0, 0.8, 1.0) : Y;
        resonance = flushDenormal(resonance + (resonanceInput - resonance) * c);
        const double fc = clampValue(cutoff, 60.0, 18000.0);
        // r is the clamped resonance squared, so the Q rises slowly at small Y.
        const double r = std::pow(clampValue(resonance, 0.0, 1.0), 2.0);
        // k1 tames the Q at low cutoffs: fc = 100 gives 0.056 + 0.1 = 0.156, and from about 1607
        // Hz the 0.9 cap makes k1 = 1.
        const double k1 = 0.00056 * fc <= 0.0 ? 0.1 : std::min(0.00056 * fc, 0.9) + 0.1;
        // With k1 = 1, r = 0 gives q = 2 × 0.5 = 1 and r = 1 gives q = 12; at 100 Hz both scale by
        // 0.156.
        const double q = 2.0 * k1 * curve(r, 0.5, 6.0, 1.0);
        const double g = std::tan(fc * twoPi * safeDivide(0.5, sr));
        const double d = safeDivide(1.0, q);
        const double k = 2.0 * d;
        // k = 2 / q is the damping, e = 1 / (1 + gk + g²), and the feedback weight h = k + g.
        const RefCoefficients co { g, safeDivide(1.0, 1.0 + g * k + g * g), k + g };

        for (int ch = 0; ch < 2; ++ch)
        {
            const double input = ch == 0 ? in.l[i] : in.r[i];
            double result = 0.0;
            // One trapezoidal step with tanh on the bandpass. v is g times the highpass, bp
            // becomes the new s1 term, and s2 advances to lp + g·bp.
            auto lowpassStep = [&co](RefCore& core, double x, double& bp, double& lp)
            {
                const double v = (x - co.h * core.s1 - core.s2) * co.e * co.g;
                bp = std::tanh((core.s1 + v) * core.drive);
                core.s1 = v + bp;
                lp = core.s2 + co.g * bp;
                core.s2 = lp + co.g * bp;
            };
            RefCore& core = cores[ch][0];
            if (kind == Kind::lowpass)
            {
                double bp, lp;
                lowpassStep(core, input, bp, lp);
                result = lp;
            }
            else if (kind == Kind::highpass)
            {
                // The highpass output is taken before any saturation. That is why a step into a
                // core at rest gives 0.5·e on the first HPF sample.
                const double hp = (input - co.h * core.s1 - core.s2) * co.e;
                const double bp = std::tanh((core.s1 + co.g * hp) * core.drive);
                core.s1 = co.g * hp + bp;
                // s2 + 2g·bp equals lp + g·bp from the lowpass step, written without forming lp.
                core.s2 = core.s2 + 2.0 * co.g * bp;
                result = hp;
            }
            else if (kind == Kind::bandpass)
            {
                const double v = (input - co.h * core.s1 - core.s2) * co.e * co.g;
                const double bp = std::tanh((core.s1 + v) * core.drive);
                core.s1 = v + bp;
                core.s2 = core.s2 + 2.0 * co.g * bp;
                result = bp;
            }
            else
            {
                // SCREAMO pre-drives the input by 1 + 3Y using the raw, unsmoothed Y. It then runs
                // two lowpass cores in series and takes the tanh of the second core's bandpass
                // plus lowpass.
                const double u = std::tanh(input * (3.0 * Y + 1.0));
                double bp1, lp1, bp2, lp2;
                lowpassStep(cores[ch][0], u, bp1, lp1);
                lowpassStep(cores[ch][1], lp1, bp2, lp2);
                result = std::tanh(bp2 + lp2);
            }
            (ch == 0 ? outL : outR)[i] = result;
        }
    }
}

//==============================================================================
// Peak and notch equalisers.

void referenceEqualiser(bool notch, const Inputs& in, double sr, Signal& outL, Signal& outR)
{
    // Each channel keeps its own glides and biquad history. This is the unshared form that the
    // kernels must match.
    struct Channel { double frequency = 0, quality = 0, gain = 0, x1 = 0, x2 = 0, y1 = 0, y2 = 0; };
    Channel channels[2];
    const double c = slideCoefficient(60.0, sr);

    for (size_t i = 0; i < in.l.size(); ++i)
    {
        const double X = in.x[i], Y = in.y[i];
        // X = 0.5 gives 80 + 17920/4 = 4560 Hz, the centre the equaliser tests aim at.
        const double frequency = clampValue(curve(X, 80.0, 18000.0, 2.0), 60.0, 18000.0);
        double quality, db;
        if (notch)
        {
            // For the notch, quality comes from 1 − Y and the gain runs from −24 dB at Y = 0 to 0
            // dB at Y = 1.
            quality = clampValue(curve(1.0 - Y, 0.5, 0.9, 0.5), 0.00001, 0.9999);
            const double G = curve(Y, -24.0, 0.0, 0.5);
            db = G <= -24.0 ? -24.0 : std::min(24.0, G);
        }
        else
        {
            // For the peak, Y = 0 gives s = 0, which is 0 dB with quality 0.5; Y = 1 gives +24 dB
            // with quality 0.999.
            const double s = curve(Y, 0.0, 1.0, 0.5);
            quality = clampValue(0.5 + 0.499 * s, 0.00001, 0.9999);
            db = std::min(24.0, 24.0 * s);
        }
        // Converts dB to linear gain: +24 dB becomes about 15.85 and −24 dB about 0.063.
        const double gain = std::pow(10.0, db * 0.05);

        for (int ch = 0; ch < 2; ++ch)
        {
            auto& h = channels[ch];
            h.frequency = flushDenormal(h.frequency + (frequency - h.frequency) * c);
            h.quality = flushDenormal(h.quality + (quality - h.quality) * c);
            h.gain = flushDenormal(h.gain + (gain - h.gain) * c);

            // Peaking biquad coefficients from the glided values, normalised by 1 + alpha/A so the
            // feedback taps a1 and a2 are already divided through.
            const double A = std::sqrt(h.gain);
            const double w0 = safeDivide(twoPi * h.frequency, sr);
            const double alpha = safeDivide(std::sin(w0) * 0.5, h.quality);
            const double beta = alpha * safeDivide(1.0, A);
            const double n = safeDivide(1.0, 1.0 + beta);
            const double b0 = (1.0 + alpha * A) * n;
            const double b1 = -2.0 * std::cos(w0) * n, a1 = b1;
            const double b2 = (1.0 - alpha * A) * n;
            const double a2 = (1.0 - beta) * n;

            const double x = ch == 0 ? in.l[i] : in.r[i];
            // Direct form I. Only the output passes through tanh, and the history stores the
            // unsaturated y.
            const double y = b0 * x + b1 * h.x1 + b2 * h.x2 - a1 * h.y1 - a2 * h.y2;
            (ch == 0 ? outL : outR)[i] = std::tanh(y);
            h.x2 = flushDenormal(h.x1);
            h.x1 = flushDenormal(x);
            h.y2 = flushDenormal(h.y1);
            h.y1 = flushDenormal(y);
        }
    }
}

//==============================================================================
// Saturate and fold.

void referenceShaper(bool fold, const Inputs& in, double sr, Signal& outL, Signal& outR)
{
    // mix and drive start at 0, so a fresh shaper is fully dry. Saturate glides both values with
    // 30; fold uses 60 for mix and 120 for drive.
    double mix = 0.0, drive = 0.0;
    const double cMix = slideCoefficient(fold ? 60.0 : 30.0, sr);
    const double cDrive = slideCoefficient(fold ? 120.0 : 30.0, sr);
    for (size_t i = 0; i < in.l.size(); ++i)
    {
        mix = flushDenormal(mix + (in.y[i] - mix) * cMix);
        const double target = fold ? curve(in.x[i], 1.0, 40.0, 2.0) : curve(in.x[i], 1.0, 20.0, 1.5);
        drive = flushDenormal(drive + (target - drive) * cDrive);
        const double m = 0.5 * (in.l[i] + in.r[i]);
        // Both channels are shaped from their shared mid. The magnitude is shaped and the sign of
        // m restored, and each output then crossfades from its dry input to s by mix. At mix 1
        // both channels equal s.
        const double s = sign(m) * (fold ? std::sin(std::abs(m) * drive) : std::tanh(std::abs(m) * drive));
        outL[i] = in.l[i] + (s - in.l[i]) * mix;
        outR[i] = in.r[i] + (s - in.r[i]) * mix;
    }
}

//==============================================================================
// Lo-fi.

void referenceLofi(const Inputs& in, double, Signal& outL, Signal& outR)
{
    double count[2] = { 0.0, 0.0 }, held[2] = { 0.0, 0.0 };
    for (size_t i = 0; i < in.l.size(); ++i)
    {
        // a sets the quantisation scale from 1 to 16 steps per unit. h is the hold length, from 64
        // samples at X = 0 to 1 at X = 1.
        const double a = curve(in.y[i], 1.0, 16.0, 2.0);
        const double h = curve(1.0 - in.x[i], 1.0, 64.0, 1.5);
        for (int ch = 0; ch < 2; ++ch)
        {
            const double v = ch == 0 ? in.l[i] : in.r[i];
            count[ch] = flushDenormal(count[ch] + 1.0);
            if (h > 0.0 && h <= count[ch])
            {
                // The counter is reduced modulo h with the fraction kept: h = 2.5 and count 3
                // leave 0.5, so fractional hold lengths average out.
                count[ch] = count[ch] - h * (double) (long long) (count[ch] / h);
                // The held value averages ceil(v·a)/a and (round(v·a) − 0.5)/a. An exact zero
                // input is held as 0.
                held[ch] = v == 0.0 ? 0.0
                                    : 0.5 * (safeDivide(std::ceil(v * a), a) + safeDivide(std::floor(v * a + 0.5) - 0.5, a));
            }
            (ch == 0 ? outL : outR)[i] = held[ch];
        }
    }
}

//==============================================================================
// Pan amp.

void referenceGainPan(const Inputs& in, double sr, Signal& outL, Signal& outR)
{
    const double c = slideCoefficient(60.0, sr);
    double pan = 0.0, level = 0.0;
    for (size_t i = 0; i < in.l.size(); ++i)
    {
        pan = flushDenormal(pan + (in.x[i] - pan) * c);
        level = flushDenormal(level + (in.y[i] - level) * c);
        // Level maps Y to 1.5·Y^1.5, so Y = 1 gives 1.5.
        const double a = 1.5 * std::pow(level, 1.5);
        // Pan 0.5 leaves both sides at unity. Above it the left falls linearly to 0 at pan 1, and
        // below it the right falls to 0 at pan 0. Because pan glides up from 0, the right channel
        // starts muted.
        outL[i] = in.l[i] * (pan > 0.5 ? 2.0 * (1.0 - pan) : 1.0) * a;
        outR[i] = in.r[i] * (pan > 0.5 ? 1.0 : 2.0 * pan) * a;
    }
}

//==============================================================================
template <class P>
void runKernel(const Inputs& in, double sr, Signal& outL, Signal& outR)
{
    // The kernel state is driven directly with double pointers in 512-sample chunks, in the order
    // left, right, X, Y, so no float rounding enters the comparison.
    P processor;
    processor.reset(sr, 512);
    auto& state = processor.getState();
    const int n = (int) in.l.size();
    for (int start = 0; start < n; start += 512)
    {
        const int len = std::min(512, n - start);
        const double* ins[4] = { in.l.data() + start, in.r.data() + start, in.x.data() + start, in.y.data() + start };
        double* outs[2] = { outL.data() + start, outR.data() + start };
        state.process(ins, outs, len);
    }
}

struct FormulaCase
{
    const char* name;
    void (*kernel)(const Inputs&, double, Signal&, Signal&);
    Reference reference;
    // A tolerance of 0 requires the kernel to match the reference exactly.
    double tolerance; // the kernels' rounding and fast functions as they carry through; 0 where nothing may differ
};

TEST(KernelFormulas, KernelsRenderTheirPlainFormulasOverAControlSweep)
{
    using namespace std::placeholders;
    // std::bind fixes the kind or mode, leaving the four arguments of Reference open.
    const FormulaCase cases[] = {
        { "LPF", &runKernel<LowpassProcessor>, std::bind(referenceFilter, Kind::lowpass, _1, _2, _3, _4), 2e-9 },
        { "HPF", &runKernel<HighpassProcessor>, std::bind(referenceFilter, Kind::highpass, _1, _2, _3, _4), 2e-9 },
        { "BPF", &runKernel<BandpassProcessor>, std::bind(referenceFilter, Kind::bandpass, _1, _2, _3, _4), 2e-9 },
        { "SCREAMO", &runKernel<ScreamoProcessor>, std::bind(referenceFilter, Kind::screamo, _1, _2, _3, _4), 2e-9 },
        { "PEAK_EQ", &runKernel<PeakEQProcessor>, std::bind(referenceEqualiser, false, _1, _2, _3, _4), 2e-11 },
        { "NOTCH_EQ", &runKernel<NotchEQProcessor>, std::bind(referenceEqualiser, true, _1, _2, _3, _4), 2e-11 },
        { "SATURATE", &runKernel<SaturateProcessor>, std::bind(referenceShaper, false, _1, _2, _3, _4), 1e-14 },
        { "FOLD", &runKernel<FoldProcessor>, std::bind(referenceShaper, true, _1, _2, _3, _4), 1e-14 },
        { "LOFI", &runKernel<LofiProcessor>, referenceLofi, 0.0 },
        { "PAN_AMP", &runKernel<PanAmpProcessor>, referenceGainPan, 3e-13 },
    };

    for (double sr : { 44100.0, 96000.0 })
    {
        // Ten seconds per rate, so the resonant last quarter covers 2.5 seconds.
        const auto in = makeSweep((int) (10.0 * sr));
        for (const auto& c : cases)
        {
            const size_t n = in.l.size();
            Signal kl(n), kr(n), rl(n), rr(n);
            c.kernel(in, sr, kl, kr);
            c.reference(in, sr, rl, rr);

            double worst = 0.0;
            size_t where = 0;
            for (size_t i = 0; i < n; ++i)
            {
                // The error is the larger of the two channel differences. Equal values do not
                // replace the record, so the first sample reaching the largest error is the one
                // reported.
                const double e = std::max(std::abs(kl[i] - rl[i]), std::abs(kr[i] - rr[i]));
                if (! (e <= worst))
                {
                    worst = e;
                    where = i;
                }
            }
            EXPECT_LE(worst, c.tolerance) << c.name << " at " << sr << " Hz, sample " << where;
        }
    }
}

TEST(KernelFormulas, ZeroSampleRateDoesNotDivideByZero)
{
    const int types[] = { lowpass, highpass, bandpass, screamo, peakEQ, notchEQ, saturate, fold, lofi };
    for (int type : types)
    {
        auto effect = createEffectProcessor(type);
        // A rate of 0 reaches every division by the sample rate. The test asks only that the
        // output stays finite and peaks no higher than 4.
        effect->reset(0.0, 256);
        auto buffer = testing_support::makeNoise(2048, 1.0f, 3);
        testing_support::processEffect(*effect, buffer, 0.7f, 0.6f, 256);
        EXPECT_TRUE(testing_support::allFinite(buffer)) << type;
        EXPECT_LE(testing_support::peak(buffer), 4.0f) << type;
    }
}

} // namespace
