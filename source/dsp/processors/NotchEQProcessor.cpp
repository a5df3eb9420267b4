/*
 * Explicitly instantiates KernelProcessor<NotchEQ::State>, so its code is compiled here once.
 */
#include "dsp/processors/NotchEQProcessor.h"

namespace Quorvane
{

template class KernelProcessor<NotchEQ::State>;

} // namespace Quorvane
