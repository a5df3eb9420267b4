/*
 * Explicitly instantiates KernelProcessor<Lofi::State>, so its code is compiled here once.
 */
#include "dsp/processors/LofiProcessor.h"

namespace Quorvane
{

template class KernelProcessor<Lofi::State>;

} // namespace Quorvane
