/*
 * Names the processor that runs Vowel::State; the extern template keeps includers from
 * instantiating KernelProcessor themselves.
 */
#pragma once

#include "dsp/KernelProcessor.h"
#include "dsp/kernels/Vowel.h"

namespace Quorvane
{

extern template class KernelProcessor<Vowel::State>;

class VowelProcessor final : public KernelProcessor<Vowel::State>
{
};

} // namespace Quorvane
