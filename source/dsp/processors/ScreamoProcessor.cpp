/*
 * Explicitly instantiates KernelProcessor<Screamo::State>, so its code is compiled here once.
 */
#include "dsp/processors/ScreamoProcessor.h"

namespace Quorvane
{

template class KernelProcessor<Screamo::State>;

} // namespace Quorvane
