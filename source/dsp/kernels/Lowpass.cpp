#include "dsp/kernels/Lowpass.h"

namespace Quorvane
{

template struct FilterCore::PlainState<FilterCore::Tap::lowpass>;

} // namespace Quorvane
