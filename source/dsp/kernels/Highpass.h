#pragma once

#include "dsp/blocks/FilterCore.h"

namespace Quorvane
{

namespace Highpass
{
    /** HPF: the high-pass tap of one resonant core per channel. */
    using State = FilterCore::PlainState<FilterCore::Tap::highpass>;
} // namespace Highpass

template <>
void FilterCore::PlainState<FilterCore::Tap::highpass>::process(const double* const*, double* const*, int) noexcept;

extern template struct FilterCore::PlainState<FilterCore::Tap::highpass>;

} // namespace Quorvane
