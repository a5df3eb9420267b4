#pragma once

#include "dsp/blocks/FilterCore.h"

namespace Quorvane
{

namespace Bandpass
{
    /** BPF: the band-pass tap of one resonant core per channel. */
    using State = FilterCore::PlainState<FilterCore::Tap::bandpass>;
} // namespace Bandpass

template <>
void FilterCore::PlainState<FilterCore::Tap::bandpass>::process(const double* const*, double* const*, int) noexcept;

extern template struct FilterCore::PlainState<FilterCore::Tap::bandpass>;

} // namespace Quorvane
