/*
 * Explicitly instantiates KernelProcessor<Highpass::State>, so its code is compiled here once.
 */
#include "dsp/processors/HighpassProcessor.h"

namespace Quorvane
{

template class KernelProcessor<Highpass::State>;

} // namespace Quorvane
