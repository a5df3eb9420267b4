#pragma once

#include "dsp/HotLoop.h"
#include "dsp/blocks/FilterCore.h"

namespace Quorvane::Highpass
{

/** HPF: the high-pass tap of one resonant core per channel. */
using State = FilterCore::PlainState<FilterCore::Tap::highpass>;

} // namespace Quorvane::Highpass

QUORVANE_KERNEL_INSTANCE(Quorvane::FilterCore::PlainState<Quorvane::FilterCore::Tap::highpass>);
