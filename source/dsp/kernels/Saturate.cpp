#include "dsp/kernels/Saturate.h"

namespace Quorvane
{

template struct Waveshaper::ShaperState<Saturate::Design>;

} // namespace Quorvane
