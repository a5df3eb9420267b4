/*
 * Explicitly instantiates KernelProcessor<PingPong::State>, so its code is compiled here once.
 */
#include "dsp/processors/PingPongProcessor.h"

namespace Quorvane
{

template class KernelProcessor<PingPong::State>;

} // namespace Quorvane
