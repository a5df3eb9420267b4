/*
 * Builds the band-pass tap's filter state once, through an explicit instantiation of its template.
 */
#include "dsp/kernels/Bandpass.h"

namespace Quorvane
{

template struct FilterCore::PlainState<FilterCore::Tap::bandpass>;

} // namespace Quorvane
