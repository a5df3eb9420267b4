/*
 * Explicitly instantiates KernelProcessor<Bandpass::State>, so its code is compiled here once.
 */
#include "dsp/processors/BandpassProcessor.h"

namespace Quorvane
{

template class KernelProcessor<Bandpass::State>;

} // namespace Quorvane
