/*
 * Explicitly instantiates KernelProcessor<PeakEQ::State>, so its code is compiled here once.
 */
#include "dsp/processors/PeakEQProcessor.h"

namespace Quorvane
{

template class KernelProcessor<PeakEQ::State>;

} // namespace Quorvane
