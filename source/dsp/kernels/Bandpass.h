#pragma once

#include "dsp/HotLoop.h"
#include "dsp/blocks/FilterCore.h"

namespace Quorvane::Bandpass
{

/** BPF: the band-pass tap of one resonant core per channel. */
using State = FilterCore::PlainState<FilterCore::Tap::bandpass>;

} // namespace Quorvane::Bandpass

QUORVANE_KERNEL_INSTANCE(Quorvane::FilterCore::PlainState<Quorvane::FilterCore::Tap::bandpass>);
