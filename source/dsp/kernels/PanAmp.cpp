// Plain per-sample reference: plainPanAmp in tests/dsp/references/PlainPanAmp.h.
#include "dsp/kernels/PanAmp.h"

#include "dsp/HotLoop.h"
#include "dsp/blocks/Glide.h"
#include "dsp/blocks/SimdMath.h"

// Four-lane values stay within inlined code (see SimdMath.h).
#pragma GCC diagnostic ignored "-Wpsabi"

namespace Quorvane::PanAmp
{

namespace
{
    // The effect's laws, written once for one sample (double) or four (Double4): the resting,
    // gliding and moving paths below all call them.

    /** The balance: past the centre X turns the left side down, before it the right. */
    template <class V>
    [[gnu::always_inline]] inline V leftGain(V pan) noexcept
    {
        return selectV<V>(pan > 0.5, 2.0 * (1.0 - pan), V {} + 1.0);
    }

    template <class V>
    [[gnu::always_inline]] inline V rightGain(V pan) noexcept
    {
        return selectV<V>(pan > 0.5, V {} + 1.0, 2.0 * pan);
    }

    /** The level curve: 1.5 level^1.5 for the smoothed Y, 0 where that is no finite number. */
    template <class V>
    [[gnu::always_inline]] inline V amplitudeOf(V level) noexcept
    {
        return finiteOrZero(1.5 * (level * sqrtV(level)));
    }

    /** The block's audio: samples in, gains out. */
    struct Audio
    {
        const double* inL;
        const double* inR;
        double* outL;
        double* outR;

        /** Samples i onwards (one or four, by V) at the gains of a pan and amplitude. */
        template <class V>
        [[gnu::always_inline]] void apply(int i, V pan, V amplitude) const noexcept
        {
            apply(i, leftGain(pan) * amplitude, rightGain(pan) * amplitude, V {});
        }

        template <class V>
        [[gnu::always_inline]] void apply(int i, V gainLeft, V gainRight, V) const noexcept
        {
            storeV(loadV<V>(inL + i) * gainLeft, outL + i);
            storeV(loadV<V>(inR + i) * gainRight, outR + i);
        }
    };

    /** The amplitude at the smoothed level, its curve worked out again only when the level moved. */
    [[gnu::always_inline]] inline double amplitudeNow(State& s) noexcept
    {
        if (s.level != s.curvedLevel)
        {
            s.curvedLevel = s.level;
            s.amplitude = amplitudeOf(s.level);
        }
        return s.amplitude;
    }

    /** Gliding to held targets (after a reset, or a control change): the smoothers' closed form
        (HeldGlide) four samples at a time, so a start-up costs little more than a rest. Over a
        whole run the level curve is read off a cubic in the glide's a^k (GlideRun) where exact
        values at check points agree with it within 1e-14 (relative): the output moves by less
        than 2e-14. Returns how many samples it did (whole fours); the rest step by step. */
    [[gnu::always_inline]] inline int glideTo(State& s, const Audio& audio, double panTarget, double levelTarget,
                                            double c, int n) noexcept
    {
        if (State::Glide::needsFlush(s.pan, panTarget) || State::Glide::needsFlush(s.level, levelTarget))
            return 0;
        static_assert(State::glideLength == GlideRun::length, "one run of each");
        s.glide.prepare(c);
        s.curveRun.prepare(c);
        const int glided = n & ~3;
        const Double4 panTargets = splat4(panTarget), levelTargets = splat4(levelTarget);
        Double4 p {}, l {};
        for (int i = 0; i < glided;)
        {
            const int m = glided - i < State::glideLength ? glided - i : State::glideLength;
            const Double4 panFrom = splat4(s.pan - panTarget), levelFrom = splat4(s.level - levelTarget);
            const CubicThroughFour amplitudes(amplitudeOf(s.curveRun.atNodes(s.level, levelTarget)));
            const bool fits = m == State::glideLength
                              && s.curveRun.holds(amplitudes, amplitudeOf(s.curveRun.atChecks(s.level, levelTarget)), 1e-14);
            if (fits)
            {
                for (int k = 0; k < m; k += 4, i += 4)
                {
                    p = s.glide.four(panTargets, panFrom, k);
                    audio.apply(i, p, amplitudes.at(s.curveRun.u(k)));
                }
                l = s.glide.four(levelTargets, levelFrom, m - 4);
            }
            else
                for (int k = 0; k < m; k += 4, i += 4)
                {
                    p = s.glide.four(panTargets, panFrom, k);
                    l = s.glide.four(levelTargets, levelFrom, k);
                    audio.apply(i, p, amplitudeOf(l));
                }
            s.pan = p[3];
            s.level = l[3];
        }
        return glided;
    }
} // namespace

void State::reset()
{
    pan = 0.0;
    level = 0.0;
    curvedLevel = 0.0;
    amplitude = amplitudeOf(0.0);
}

QUORVANE_HOT_LOOP void State::process(const double* const* in, double* const* out, int n)
{
    const double c = slide(60.0);
    const double* x = in[2];
    const double* y = in[3];
    const Audio audio { in[0], in[1], out[0], out[1] };

    int i = 0;
    switch (pathOf(n, { x, y }, [&] { return isSettled(pan, x[0], c) && isSettled(level, y[0], c); }))
    {
        case ControlPath::resting:
        {
            // The same gains for every sample.
            const double a = amplitudeNow(*this), gainLeft = leftGain(pan) * a, gainRight = rightGain(pan) * a;
            for (; i < n; ++i)
                audio.apply(i, gainLeft, gainRight, 0.0);
            return;
        }
        case ControlPath::gliding:
            i = glideTo(*this, audio, x[0], y[0], c, n);
            break;
        case ControlPath::moving:
            break;
    }

    for (; i < n; ++i)
    {
        pan = smooth(pan, x[i], c);
        level = smooth(level, y[i], c);
        audio.apply(i, pan, amplitudeNow(*this));
    }
}

} // namespace Quorvane::PanAmp
