/*
 * Names the processor that runs Screamo::State; the extern template keeps includers from
 * instantiating KernelProcessor themselves.
 */
#pragma once

#include "dsp/KernelProcessor.h"
#include "dsp/kernels/Screamo.h"

namespace Quorvane
{

extern template class KernelProcessor<Screamo::State>;

class ScreamoProcessor final : public KernelProcessor<Screamo::State>
{
};

} // namespace Quorvane
