/*
 * Names the processor that runs DampMetal::State; the extern template keeps includers from
 * instantiating KernelProcessor themselves.
 */
#pragma once

#include "dsp/KernelProcessor.h"
#include "dsp/kernels/DampMetal.h"

namespace Quorvane
{

extern template class KernelProcessor<DampMetal::State>;

class DampMetalProcessor final : public KernelProcessor<DampMetal::State>
{
};

} // namespace Quorvane
