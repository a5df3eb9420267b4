/*
 * Explicitly instantiates KernelProcessor<Fold::State>, so its code is compiled here once.
 */
#include "dsp/processors/FoldProcessor.h"

namespace Quorvane
{

template class KernelProcessor<Fold::State>;

} // namespace Quorvane
