#pragma once

#include "dsp/HotLoop.h"
#include "dsp/blocks/FilterCore.h"

namespace Quorvane::Lowpass
{

/** LPF: the low-pass tap of one resonant core per channel. */
using State = FilterCore::PlainState<FilterCore::Tap::lowpass>;

} // namespace Quorvane::Lowpass

QUORVANE_KERNEL_INSTANCE(Quorvane::FilterCore::PlainState<Quorvane::FilterCore::Tap::lowpass>);
