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
};

} // namespace quorvane
