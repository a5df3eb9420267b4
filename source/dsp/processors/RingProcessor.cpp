/*
 * Explicitly instantiates KernelProcessor<Ring::State>, so its code is compiled here once.
 */
#include "dsp/processors/RingProcessor.h"

namespace Quorvane
{

template class KernelProcessor<Ring::State>;

} // namespace Quorvane
