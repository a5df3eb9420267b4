/*
 * Names the processor that runs Lowpass::State; the extern template keeps includers from
 * instantiating KernelProcessor themselves.
 */
#pragma once

#include "dsp/KernelProcessor.h"
#include "dsp/kernels/Lowpass.h"

namespace Quorvane
{

extern template class KernelProcessor<Lowpass::State>;

class LowpassProcessor final : public KernelProcessor<Lowpass::State>
{
};

} // namespace Quorvane
