#include "processor/DCFilter.h"

#include <algorithm>
#if defined(__x86_64__) && defined(__GNUC__)
 #include <immintrin.h>
#elif defined(__SSE2__)
 #include <emmintrin.h>
#endif

namespace Quorvane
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

    /** Lane::eight over the first `blocked` samples (a multiple of eight) of one or two
        channels; last and low are each channel's last input and estimate, in and out. */
    void eightsOfEach(const DCFilter& f, float* const* channels, int numChannels, int blocked, float* last,
                      double* lastLow) noexcept
    {
        const Powers k(f);
        Lane lanes[2];
        for (int c = 0; c < numChannels; ++c)
            lanes[c] = { channels[c], splat4(last[c]), lastLow[c] };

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
    }
} // namespace
#endif

#if defined(__x86_64__) && defined(__GNUC__)
 #define QUORVANE_STEREO_AVX2 1
namespace
{
    #define QUORVANE_AVX2 __attribute__((target("avx2,fma")))

    QUORVANE_AVX2 __m256 loadBoth(const float* l, const float* r) noexcept
    {
        return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(l)), _mm_loadu_ps(r), 1);
    }

    QUORVANE_AVX2 void storeBoth(float* l, float* r, __m256 v) noexcept
    {
        _mm_storeu_ps(l, _mm256_castps256_ps128(v));
        _mm_storeu_ps(r, _mm256_extractf128_ps(v, 1));
    }

    /** Each half's four samples moved up by one or two places, zeros coming in. */
    template <int places>
    QUORVANE_AVX2 __m256 shiftedInHalves(__m256 v) noexcept
    {
        return _mm256_castsi256_ps(_mm256_slli_si256(_mm256_castps_si256(v), 4 * places));
    }

    /** Lane::eight for both channels at once, over the first `blocked` samples (a multiple of
        eight): left in the low half of each register, right in the high half. AVX2's shifts and
        shuffles stay within halves, so every step carries over unchanged, at half the
        instructions. last and low are each channel's last input and estimate, in and out. */
    QUORVANE_AVX2 void eightsOfBoth(const DCFilter& f, float* left, float* right, int blocked, float* last,
                                   double* lastLow) noexcept
    {
        const __m256 g = _mm256_set1_ps(1.0f - f.R), r1 = _mm256_set1_ps(f.powers[0]), r2 = _mm256_set1_ps(f.powers[1]);
        const __m256 first = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(f.powers));
        const __m256 second = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(f.powers + 4));
        const __m128d eighth = _mm_set1_pd(f.eighthPower);
        const __m256i bothCarries = _mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1);
        const __m256i bothEnds = _mm256_setr_epi32(3, 7, 3, 7, 3, 7, 3, 7);

        __m256 input = _mm256_setr_ps(0, 0, 0, last[0], 0, 0, 0, last[1]);
        __m128d low = _mm_setr_pd(lastLow[0], lastLow[1]);
        for (int i = 0; i < blocked; i += 8)
        {
            const __m256 a = loadBoth(left + i, right + i), b = loadBoth(left + i + 4, right + i + 4);
            const __m256 t = _mm256_shuffle_ps(input, a, _MM_SHUFFLE(0, 0, 3, 3));
            __m256 sa = g * _mm256_shuffle_ps(t, a, _MM_SHUFFLE(2, 1, 2, 0));
            __m256 sb = g * loadBoth(left + i + 3, right + i + 3);
            input = b;
            sa += r1 * shiftedInHalves<1>(sa);
            sb += r1 * shiftedInHalves<1>(sb);
            sa += r2 * shiftedInHalves<2>(sa);
            sb += r2 * shiftedInHalves<2>(sb);
            sb += first * _mm256_shuffle_ps(sa, sa, _MM_SHUFFLE(3, 3, 3, 3));

            const __m256 carried = _mm256_permutevar8x32_ps(_mm256_castps128_ps256(_mm_cvtpd_ps(low)), bothCarries);
            low = _mm_cvtps_pd(_mm256_castps256_ps128(_mm256_permutevar8x32_ps(sb, bothEnds))) + eighth * low;
            storeBoth(left + i, right + i, a - (sa + first * carried));
            storeBoth(left + i + 4, right + i + 4, b - (sb + second * carried));
        }
        last[0] = _mm256_cvtss_f32(_mm256_permutevar8x32_ps(input, _mm256_set1_epi32(3)));
        last[1] = _mm256_cvtss_f32(_mm256_permutevar8x32_ps(input, _mm256_set1_epi32(7)));
        _mm_storeu_pd(lastLow, low);
    }
} // namespace
#endif

bool DCFilter::stereoInWideRegisters = [] {
#if defined(QUORVANE_STEREO_AVX2)
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#else
    return false;
#endif
}();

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

void DCFilter::process(float* const* channels, int numChannels, int n) noexcept
{
    numChannels = std::min(numChannels, 2);
    float last[2] = { x1[0], x1[1] };
    double lastLow[2] = { z1[0], z1[1] };

#if defined(__SSE2__)
    const int blocked = n & ~7;
 #if defined(QUORVANE_STEREO_AVX2)
    if (numChannels == 2 && stereoInWideRegisters)
        eightsOfBoth(*this, channels[0], channels[1], blocked, last, lastLow);
    else
 #endif
        eightsOfEach(*this, channels, numChannels, blocked, last, lastLow);
#else
    const int blocked = 0;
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

} // namespace Quorvane
