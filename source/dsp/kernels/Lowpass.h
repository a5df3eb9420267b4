#pragma once

#include "dsp/blocks/FilterCore.h"

namespace Quorvane
{

namespace Lowpass
{
    /** LPF: the low-pass tap of one resonant core per channel. */
    using State = FilterCore::PlainState<FilterCore::Tap::lowpass>;
} // namespace Lowpass

template <>
void FilterCore::PlainState<FilterCore::Tap::lowpass>::process(const double* const*, double* const*, int) noexcept;

extern template struct FilterCore::PlainState<FilterCore::Tap::lowpass>;

} // namespace Quorvane
