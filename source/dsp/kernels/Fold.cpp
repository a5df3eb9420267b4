#include "dsp/kernels/Fold.h"

namespace Quorvane
{

template struct Waveshaper::ShaperState<Fold::Design>;

} // namespace Quorvane
