/*
 * Explicitly instantiates KernelProcessor<Pitcha::State>, so its code is compiled here once.
 */
#include "dsp/processors/PitchaProcessor.h"

namespace Quorvane
{

template class KernelProcessor<Pitcha::State>;

} // namespace Quorvane
