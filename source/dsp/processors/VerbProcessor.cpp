/*
 * Explicitly instantiates KernelProcessor<Verb::State>, so its code is compiled here once.
 */
#include "dsp/processors/VerbProcessor.h"

namespace Quorvane
{

template class KernelProcessor<Verb::State>;

} // namespace Quorvane
