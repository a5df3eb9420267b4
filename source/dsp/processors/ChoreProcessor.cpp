/*
 * Explicitly instantiates KernelProcessor<Chore::State>, so its code is compiled here once.
 */
#include "dsp/processors/ChoreProcessor.h"

namespace Quorvane
{

template class KernelProcessor<Chore::State>;

} // namespace Quorvane
