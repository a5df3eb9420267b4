/*
 * Explicitly instantiates KernelProcessor<RingTrasher::State>, so its code is compiled here once.
 */
#include "dsp/processors/RingTrasherProcessor.h"

namespace Quorvane
{

template class KernelProcessor<RingTrasher::State>;

} // namespace Quorvane
