/*
 * Names the processor that runs Saturate::State; the extern template keeps includers from
 * instantiating KernelProcessor themselves.
 */
#pragma once

#include "dsp/KernelProcessor.h"
#include "dsp/kernels/Saturate.h"

namespace Quorvane
{

extern template class KernelProcessor<Saturate::State>;

class SaturateProcessor final : public KernelProcessor<Saturate::State>
{
};

} // namespace Quorvane
