#pragma once

namespace quorvane
{

/** First-order DC blocker: y = R y1 + x - x1. */
template <typename T>
struct DCFilter
{
    T x1 = 0, y1 = 0, R = 0;

    void prepare(double sampleRate) noexcept
    {
        R = (T) (1.0 - 126.0 / (double) (float) sampleRate);
        x1 = y1 = 0;
    }

    void process(T* samples, int n) noexcept
    {
        T px = x1, py = y1;
        for (int i = 0; i < n; ++i)
        {
            const T x = samples[i];
            py = R * py + (x - px);
            px = x;
            samples[i] = py;
        }
        x1 = px;
        y1 = py;
    }

    /** Both channels in one loop: the two recursions overlap instead of running back to back. */
    static void processPair(DCFilter& a, DCFilter& b, T* left, T* right, int n) noexcept
    {
        T ax = a.x1, ay = a.y1, bx = b.x1, by = b.y1;
        const T ra = a.R, rb = b.R;
        for (int i = 0; i < n; ++i)
        {
            const T l = left[i], r = right[i];
            ay = ra * ay + (l - ax);
            by = rb * by + (r - bx);
            ax = l;
            bx = r;
            left[i] = ay;
            right[i] = by;
        }
        a.x1 = ax;
        a.y1 = ay;
        b.x1 = bx;
        b.y1 = by;
    }
};

} // namespace quorvane
