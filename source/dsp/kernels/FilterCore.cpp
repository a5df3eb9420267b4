#include "dsp/kernels/FilterCore.h"

#include <algorithm>

namespace Quorvane::FilterCore
{

void Controls::reset() noexcept
{
    *this = Controls();
}

void Controls::updateCoefficients(double fc) noexcept
{
    auto& c = coefficients;
    // The cutoff's half angle stays below a quarter turn, where tan() turns negative and the
    // filter unstable: at rates below 22 kHz the top cutoffs sit at Nyquist instead.
    if (fc != coefficientsFc)
        c.g = tanScalar(std::min(fc * twoPi * halfPeriod, 0.499 * 3.14159265358979));
    coefficientsFc = fc;
    coefficientsResonance = resonance;

    // The resonance is tamed at low cutoffs: k1 grows from 0.1 to 1 up to 1607 Hz.
    const double clamped = clampValue(resonance, 0.0, 1.0);
    const double r = clamped * clamped;
    const double scaled = 0.00056 * fc;
    const double k1 = scaled <= 0.0 ? 0.1 : std::min(scaled, 0.9) + 0.1;
    const double q = 2.0 * k1 * curve(r, 0.5, 6.0, 1.0);

    const double k = 2.0 * safeDivide(1.0, q);
    c.e = safeDivide(1.0, 1.0 + c.g * k + c.g * c.g);
    c.h = k + c.g;
}

} // namespace Quorvane::FilterCore
