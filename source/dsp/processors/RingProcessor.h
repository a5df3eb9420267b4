/*
 * Names the processor that runs Ring::State; the extern template keeps includers from
 * instantiating KernelProcessor themselves.
 */
#pragma once

#include "dsp/KernelProcessor.h"
#include "dsp/kernels/Ring.h"

namespace Quorvane
{

extern template class KernelProcessor<Ring::State>;

class RingProcessor final : public KernelProcessor<Ring::State>
{
};

} // namespace Quorvane
