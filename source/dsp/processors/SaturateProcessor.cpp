/*
 * Explicitly instantiates KernelProcessor<Saturate::State>, so its code is compiled here once.
 */
#include "dsp/processors/SaturateProcessor.h"

namespace Quorvane
{

template class KernelProcessor<Saturate::State>;

} // namespace Quorvane
