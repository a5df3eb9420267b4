/*
 * Names the processor that runs Verb::State; the extern template keeps includers from
 * instantiating KernelProcessor themselves.
 */
#pragma once

#include "dsp/KernelProcessor.h"
#include "dsp/kernels/Verb.h"

namespace Quorvane
{

extern template class KernelProcessor<Verb::State>;

class VerbProcessor final : public KernelProcessor<Verb::State>
{
};

} // namespace Quorvane
