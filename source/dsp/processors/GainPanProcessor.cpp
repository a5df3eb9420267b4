/*
 * Explicitly instantiates KernelProcessor<GainPan::State>, so its code is compiled here once.
 */
#include "dsp/processors/GainPanProcessor.h"

namespace Quorvane
{

template class KernelProcessor<GainPan::State>;

} // namespace Quorvane
