/*
 * Explicitly instantiates KernelProcessor<BotDelay::State>, so its code is compiled here once.
 */
#include "dsp/processors/BotDelayProcessor.h"

namespace Quorvane
{

template class KernelProcessor<BotDelay::State>;

} // namespace Quorvane
