/*
 * Explicitly instantiates KernelProcessor<Lowpass::State>, so its code is compiled here once.
 */
#include "dsp/processors/LowpassProcessor.h"

namespace Quorvane
{

template class KernelProcessor<Lowpass::State>;

} // namespace Quorvane
