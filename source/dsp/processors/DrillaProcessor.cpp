/*
 * Explicitly instantiates KernelProcessor<Drilla::State>, so its code is compiled here once.
 */
#include "dsp/processors/DrillaProcessor.h"

namespace Quorvane
{

template class KernelProcessor<Drilla::State>;

} // namespace Quorvane
