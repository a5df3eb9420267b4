/*
 * Explicitly instantiates KernelProcessor<Vowel::State>, so its code is compiled here once.
 */
#include "dsp/processors/VowelProcessor.h"

namespace Quorvane
{

template class KernelProcessor<Vowel::State>;

} // namespace Quorvane
