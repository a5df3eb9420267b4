/*
 * Names the processor that runs Phased::State; the extern template keeps includers from
 * instantiating KernelProcessor themselves.
 */
#pragma once

#include "dsp/KernelProcessor.h"
#include "dsp/kernels/Phased.h"

namespace Quorvane
{

extern template class KernelProcessor<Phased::State>;

class PhasedProcessor final : public KernelProcessor<Phased::State>
{
};

} // namespace Quorvane
