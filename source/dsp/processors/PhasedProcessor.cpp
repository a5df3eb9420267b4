/*
 * Explicitly instantiates KernelProcessor<Phased::State>, so its code is compiled here once.
 */
#include "dsp/processors/PhasedProcessor.h"

namespace Quorvane
{

template class KernelProcessor<Phased::State>;

} // namespace Quorvane
