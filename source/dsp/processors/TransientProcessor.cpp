/*
 * Explicitly instantiates KernelProcessor<Transient::State>, so its code is compiled here once.
 */
#include "dsp/processors/TransientProcessor.h"

namespace Quorvane
{

template class KernelProcessor<Transient::State>;

} // namespace Quorvane
