/*
 * Explicitly instantiates KernelProcessor<DampMetal::State>, so its code is compiled here once.
 */
#include "dsp/processors/DampMetalProcessor.h"

namespace Quorvane
{

template class KernelProcessor<DampMetal::State>;

} // namespace Quorvane
