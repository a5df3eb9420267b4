#include "processor/DCFilter.h"

#include "dsp/HotLoop.h"

#include <algorithm>
#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

namespace quorvane
{

#if defined(__SSE2__)
namespace
{
    /** Four consecutive samples of one channel. */
    using Float4 = __m128;

    Float4 splat4(float v) noexcept { return _mm_set1_ps(v); }
    Float4 lastLane(Float4 v) noexcept { return _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 3, 3, 3)); }
    Float4 shiftedByOne(Float4 v) noexcept { return _mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(v), 4)); }
    Float4 shiftedByTwo(Float4 v) noexcept { return _mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(v), 8)); }

    /** The four samples one earlier than v, given the four before it. */
    Float4 delayed(Float4 before, Float4 v) noexcept
    {
        const Float4 t = _mm_shuffle_ps(before, v, _MM_SHUFFLE(0, 0, 3, 3)); // b3 b3 v0 v0
        return _mm_shuffle_ps(t, v, _MM_SHUFFLE(2, 1, 2, 0));                 // b3 v0 v1 v2
    }

    struct Powers
    {
        Float4 g, r1, r2, first, second; // 1 - R, R, R^2, (R .. R^4), (R^5 .. R^8)
        double eighth;                   // R^8

        explicit Powers(const DCFilter& f) noexcept
            : g(splat4(1.0f - f.R)), r1(splat4(f.powers[0])), r2(splat4(f.powers[1])),
              first(_mm_loadu_ps(f.powers)), second(_mm_loadu_ps(f.powers + 4)), eighth(f.eighthPower)
        {
        }
    };

    /** One channel's state in vector form: its last four inputs and its last low-end estimate. */
    struct Lane
    {
        float* samples;
        Float4 input;
        // Carried in double: what the carry rounds away would come back multiplied by about
        // 1 / (8 (1 - R)), a few hundred, in the blocker's steady state.
        double low;

        /** Eight samples from i. Each four first get their low end as if the recursion started
            from zero there, by two shifted additions (a prefix sum with powers of R); then the
            estimate carried in from before adds with R^1 .. R^8. Only the carry depends on the
            previous eight samples: one multiply and one add per eight. */
        void eight(const Powers& k, int i) noexcept
        {
            // The second four's earlier samples are read again rather than shuffled together:
            // none of them has been overwritten yet.
            const Float4 a = _mm_loadu_ps(samples + i), b = _mm_loadu_ps(samples + i + 4);
            Float4 sa = k.g * delayed(input, a), sb = k.g * _mm_loadu_ps(samples + i + 3);
            input = b;
            sa += k.r1 * shiftedByOne(sa);
            sb += k.r1 * shiftedByOne(sb);
            sa += k.r2 * shiftedByTwo(sa);
            sb += k.r2 * shiftedByTwo(sb);
            sb += k.first * lastLane(sa);

            const Float4 carried = splat4((float) low);
            low = (double) _mm_cvtss_f32(lastLane(sb)) + k.eighth * low;
            _mm_storeu_ps(samples + i, a - (sa + k.first * carried));
            _mm_storeu_ps(samples + i + 4, b - (sb + k.second * carried));
        }
    };
} // namespace
#endif

void DCFilter::prepare(double sampleRate) noexcept
{
    const double r = 1.0 - 126.0 / (double) (float) sampleRate;
    R = sampleRate > 126.0 ? std::min((float) r, 0x1.fffffep-1f) : 0.0f;
    double power = 1.0;
    for (auto& p : powers)
        p = (float) (power *= R);
    eighthPower = power;
    for (int c = 0; c < 2; ++c)
        x1[c] = z1[c] = 0.0f;
}

QUORVANE_HOT_LOOP void DCFilter::process(float* const* channels, int numChannels, int n) noexcept
{
    numChannels = std::min(numChannels, 2);
    float last[2] = { x1[0], x1[1] };
    double lastLow[2] = { z1[0], z1[1] };
    int blocked = 0;

#if defined(__SSE2__)
    const Powers k(*this);
    Lane lanes[2];
    for (int c = 0; c < numChannels; ++c)
        lanes[c] = { channels[c], splat4(x1[c]), z1[c] };

    blocked = n & ~7;
    if (numChannels == 2)
    {
        // The two channels' recursions interleave.
        for (int i = 0; i < blocked; i += 8)
        {
            lanes[0].eight(k, i);
            lanes[1].eight(k, i);
        }
    }
    else if (numChannels == 1)
    {
        for (int i = 0; i < blocked; i += 8)
            lanes[0].eight(k, i);
    }
    for (int c = 0; c < numChannels; ++c)
    {
        last[c] = _mm_cvtss_f32(lastLane(lanes[c].input));
        lastLow[c] = lanes[c].low;
    }
#endif

    const double r = R, g = 1.0 - r;
    for (int c = 0; c < numChannels; ++c)
    {
        float x = last[c];
        double z = lastLow[c];
        float* s = channels[c];
        for (int i = blocked; i < n; ++i)
        {
            z = r * z + g * x;
            x = s[i];
            s[i] = (float) (x - z);
        }
        const bool finite = std::isfinite(x) && std::isfinite(z);
        x1[c] = finite ? x : 0.0f;
        z1[c] = finite ? z : 0.0;
    }
}

} // namespace quorvane
