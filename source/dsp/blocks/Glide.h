#pragma once

// The one glide: every control of the kernels is a one-pole smoother (smooth() in
// KernelRuntime.h), and while its target is held it follows y_k = x + (y - x) a^k, a = 1 - c.
// HeldGlide holds those powers and gives a run of values at once; GlideRun reads the powers off
// a HeldGlide to fit cubics in a^k to whatever the kernel works out from the gliding controls;
// FourStepSmoother takes four steps at once while the target moves.

#include "dsp/KernelRuntime.h"
#include "dsp/blocks/SimdMath.h"

#include <cmath>
#include <initializer_list>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

namespace Quorvane
{

/** A one-pole smoother (smooth() in KernelRuntime.h) whose target is held over a run, in closed
    form: y_k = x + (y - x) a^k with a = 1 - c. The values of a run then come four at a time
    instead of one after another, and a glide after a reset costs little more than resting.
    The powers are worked out in extended precision, so the values differ from the step-by-step
    ones by rounding. Near its target a step-by-step smoother stops on the first value that one
    more step leaves where it is (isSettled()); the closed form stops there too, so that a glide
    ends where the step-by-step one does, to rounding, and the kernel rests after it as before. */
template <int maxLength>
struct HeldGlide
{
    static constexpr int length = maxLength;

    double c = -1.0;
    double power[(size_t) maxLength] {}; // a^(k + 1)

    HeldGlide() = default;
    explicit HeldGlide(double coefficient) noexcept { prepare(coefficient); }

    /** The powers for a smoothing coefficient; a glide kept from block to block redoes them only
        when the coefficient changes. */
    void prepare(double coefficient) noexcept
    {
        if (coefficient == c)
            return;
        c = coefficient;
        const long double a = 1.0L - (long double) coefficient;
        long double p = a;
        for (int k = 0; k < maxLength; ++k, p *= a)
            power[k] = (double) p;
    }

    /** Whether a glide from y to x passes values that smooth() would flush: only one to or from
        (next to) 0 does. */
    static bool needsFlush(double y, double x) noexcept
    {
        constexpr double smallest = 0x1p-1021;
        return ! ((y >= smallest && x >= smallest) || (y <= -smallest && x <= -smallest));
    }

    /** Values k + 1 to k + 4 of a glide to x that started at x + from and needs no flush (x and
        from in every lane), in registers: run() without its array, and without holding where
        smooth() would stop, which is within rounding of the same values. */
    [[gnu::always_inline]] inline Double4 four(Double4 x, Double4 from, int k) const noexcept { return x + from * loadV<Double4>(power + k); }

    /** The next m values of y gliding towards x into out (flushed as smooth() flushes); y
        becomes the last of them. Up to count values (at most maxLength) are written, those past
        m going on as if the run did, for the lanes that pad a run to whole vectors. */
    [[gnu::always_inline]] inline void run(double& y, double x, double* out, int m, int count = 0) const noexcept
    {
        if (count < m)
            count = m;
        if (count <= 0)
            return;
        if (isSettled(y, x, c))
        {
            for (int k = 0; k < count; ++k)
                out[k] = y;
            return;
        }
        const double from = y - x;
        if (! needsFlush(y, x))
            for (int k = 0; k < count; ++k)
                out[k] = x + from * power[k];
        else
            for (int k = 0; k < count; ++k)
                out[k] = flushed(x + from * power[k]);
        const int last = (m > 0 ? m : count) - 1;
        if (isSettled(out[last], x, c))
        {
            // The run reaches the values a step leaves in place: hold the first of them.
            int first = last;
            while (first > 0 && isSettled(out[first - 1], x, c))
                --first;
            for (int k = first + 1; k < count; ++k)
                out[k] = out[first];
        }
        if (m > 0)
            y = out[m - 1];
    }
};

/** Four samples of the one-pole control smoother (smooth() in KernelRuntime.h) at once, the
    samples in the lanes: y_k = y + (1 - a^k) (x_k - y) + sum over j < k of c a^(k-j) (x_j - x_k),
    a = 1 - c, which is k smooth() steps regrouped so that the chain from four samples to the next
    four is one multiply-add, a flush and a broadcast. Written as increments, it comes to rest on a
    held target exactly where smooth() rests, every lane the same; otherwise it differs from
    smooth() in rounding only. Denormals are flushed as by flushDenormal. */
struct FourStepSmoother
{
    Double4 rise;     // 1 - a^k, lanes k = 1..4
    Double4 w1, w2, w3; // c a^m in the lanes from m on (0 below)

    explicit FourStepSmoother(double c) noexcept
    {
        const double a = 1.0 - c, a2 = a * a, a3 = a2 * a;
        rise = Double4 { 1.0 - a, 1.0 - a2, 1.0 - a3, 1.0 - a3 * a };
        w1 = Double4 { 0.0, c * a, c * a, c * a };
        w2 = Double4 { 0.0, 0.0, c * a2, c * a2 };
        w3 = Double4 { 0.0, 0.0, 0.0, c * a3 };
    }

    /** y: the state in every lane; x: four targets. Returns the four smoothed values; y becomes
        the last of the first count (1 to 4) of them in every lane. */
    [[gnu::always_inline]] Double4 step(Double4& y, Double4 x, int count) const noexcept
    {
        using Lanes = MaskOf<Double4>;
        const Double4 back1 = __builtin_shuffle(x, Lanes { 0, 0, 1, 2 }) - x;
        const Double4 back2 = __builtin_shuffle(x, Lanes { 0, 0, 0, 1 }) - x;
        const Double4 back3 = __builtin_shuffle(x, Lanes { 0, 0, 0, 0 }) - x;
        const Double4 held = (w1 * back1 + w2 * back2) + w3 * back3; // 0 for a held target
        const Double4 out = flushDenormalV((y + held) + rise * (x - y));
        y = count == 4 ? __builtin_shuffle(out, Lanes { 3, 3, 3, 3 }) : Double4 {} + out[count - 1];
        return out;
    }
};

/** The cubic in u through the four lanes of f, taken as its values at u = 0, 1, 2 and 3: stands
    in for a quantity that varies smoothly along a run of samples. */
struct CubicThroughFour
{
    double c0 = 0.0, c1 = 0.0, c2 = 0.0, c3 = 0.0; // c0 + c1 u + c2 u^2 + c3 u^3

    CubicThroughFour() = default;
    explicit CubicThroughFour(Double4 f) noexcept
    {
        const double d1 = f[1] - f[0], d2 = (f[2] - f[1]) - d1, d3 = (f[3] - f[2]) - (f[2] - f[1]) - d2;
        c0 = f[0];
        c1 = d1 - 0.5 * d2 + d3 * (1.0 / 3.0);
        c2 = 0.5 * (d2 - d3);
        c3 = d3 * (1.0 / 6.0);
    }

    [[gnu::always_inline]] Double4 at(Double4 u) const noexcept { return c0 + u * (c1 + u * (c2 + u * c3)); }
    [[gnu::always_inline]] double at(double u) const noexcept { return c0 + u * (c1 + u * (c2 + u * c3)); }
};

/** One quantity of a gliding run, indexed by sample like an array of it, read off its cubic at
    the sample's u (GlideRun::column): inside a recursion bound by its latency, that arithmetic
    fills the slack instead of a pass of its own filling arrays. */
struct CubicColumn
{
    const CubicThroughFour* cubic;
    const double* u;
    [[gnu::always_inline]] double operator[](int i) const noexcept { return cubic->at(u[i]); }
};

/** A run of samples over which smoothed controls glide to held targets. k steps of smooth() from
    y towards a held x reach x + (y - x) a^k (a = 1 - c), so every control of one smoothing
    coefficient is an affine function of t = a^k along the run, and anything worked out from
    those controls a smooth function of t whose bends are its own. Such a quantity can be computed
    exactly at four nodes, equally spaced in t from the run's first sample to its last, with a
    CubicThroughFour through them standing in for every sample, when exact values at four check
    points, placed near the cubic's largest errors, agree with it. */
struct GlideRun
{
    static constexpr int length = 64;

    /** Per block: the smoothing coefficient (the tables are redone only when it changes). */
    void prepare(double c) noexcept
    {
        if (c == powers.c)
            return;
        powers.prepare(c);
        const double first = powers.power[0], last = powers.power[length - 1];
        const double checks[4] = { 0.382, 1.5, 2.618, 2.85 }; // the extremes of u (u-1) (u-2) (u-3), and one more
        for (int lane = 0; lane < 4; ++lane)
        {
            nodeT[lane] = first + (last - first) * (lane / 3.0);
            checkT[lane] = first + (last - first) * (checks[lane] / 3.0);
            checkU[lane] = checks[lane];
        }
        nodeT[3] = last;
        for (int i = 0; i < length; ++i)
            sampleU[i] = last == first ? 0.0 : 3.0 * (powers.power[i] - first) / (last - first);
    }

    /** smooth() from state towards a held target: its values at the nodes (the last is the run's
        last sample), and at the checks. */
    [[gnu::always_inline]] Double4 atNodes(double state, double target) const noexcept
    {
        return flushDenormalV(target + (state - target) * nodeT);
    }
    [[gnu::always_inline]] Double4 atChecks(double state, double target) const noexcept
    {
        return flushDenormalV(target + (state - target) * checkT);
    }

    /** Whether the cubic through a quantity's node values matches its exact check values. */
    [[gnu::always_inline]] bool holds(const CubicThroughFour& cubic, Double4 exact, double relativeTolerance) const noexcept
    {
        return allLanes(absV(cubic.at(checkU) - exact) <= relativeTolerance * absV(exact));
    }

    /** The values of one of fit()'s cubics along the run. */
    [[gnu::always_inline]] CubicColumn column(const CubicThroughFour& cubic) const noexcept { return { &cubic, sampleU }; }

    /** The cubic's argument for samples i to i + 3 of the run. */
    [[gnu::always_inline]] Double4 u(int i) const noexcept { return loadV<Double4>(sampleU + i); }

    /** The cubics through a set of quantities (with map() and forEachWith()) exact at the nodes,
        and whether every one of them holds at the checks. */
    template <class Set>
    [[gnu::always_inline]] auto fit(const Set& nodes, const Set& checks, double relativeTolerance, bool& allHold) const noexcept
    {
        const auto cubics = nodes.map([](Double4 v) { return CubicThroughFour(v); });
        allHold = true;
        cubics.forEachWith(checks, [&](const CubicThroughFour& cubic, Double4 exact) {
            allHold = allHold && holds(cubic, exact, relativeTolerance);
        });
        return cubics;
    }

    /** A set of quantities exact at the nodes and at the checks: when every cubic holds (fit()),
        store(values, i) receives the set's values of samples i to i + 3 for the whole run and the
        result is true; otherwise store is not called. */
    template <class Set, class Store>
    [[gnu::always_inline]] bool interpolate(const Set& nodes, const Set& checks, double relativeTolerance,
                                            Store store) const noexcept
    {
        bool allHold = false;
        const auto cubics = fit(nodes, checks, relativeTolerance, allHold);
        if (! allHold)
            return false;
        evaluate(cubics, store);
        return true;
    }

    /** store(values, i) receives the values of a set of cubics (from fit()) at samples i to
        i + 3, for the whole run. */
    template <class Cubics, class Store>
    [[gnu::always_inline]] void evaluate(const Cubics& cubics, Store store) const noexcept
    {
        for (int i = 0; i < length; i += 4)
        {
            const Double4 at = u(i);
            store(cubics.map([at](const CubicThroughFour& cubic) { return cubic.at(at); }), i);
        }
    }

    HeldGlide<length> powers; // a^k along the run
    Double4 nodeT {}, checkT {}, checkU {};
    alignas(32) double sampleU[length] {};
};

/** The paths a kernel's block can take by its controls: resting (every smoother settled on a
    held target: the per-block shortcut), gliding (held targets, smoothers still moving: the
    closed form) and moving (step by step). */
enum class ControlPath
{
    resting,
    gliding,
    moving
};

/** The one decision of a block's path: moving unless every control input holds one value over
    the (non-empty) block; then resting when settled() says every smoother already rests on its
    target, else gliding. */
template <class Settled>
[[gnu::always_inline]] inline ControlPath pathOf(int n, std::initializer_list<const double*> inputs,
                                                 Settled&& settled) noexcept
{
    if (n <= 0)
        return ControlPath::moving;
    for (const double* input : inputs)
        if (! isConstant(input, n))
            return ControlPath::moving;
    return settled() ? ControlPath::resting : ControlPath::gliding;
}

} // namespace Quorvane

#pragma GCC diagnostic pop
