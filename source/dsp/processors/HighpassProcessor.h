/*
 * Names the processor that runs Highpass::State; the extern template keeps includers from
 * instantiating KernelProcessor themselves.
 */
#pragma once

#include "dsp/KernelProcessor.h"
#include "dsp/kernels/Highpass.h"

namespace Quorvane
{

extern template class KernelProcessor<Highpass::State>;

class HighpassProcessor final : public KernelProcessor<Highpass::State>
{
};

} // namespace Quorvane
