#include "dsp/kernels/Highpass.h"

namespace Quorvane
{

template struct FilterCore::PlainState<FilterCore::Tap::highpass>;

} // namespace Quorvane
