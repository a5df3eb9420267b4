/*
 * Names the processor that runs RingTrasher::State; the extern template keeps includers from
 * instantiating KernelProcessor themselves.
 */
#pragma once

#include "dsp/KernelProcessor.h"
#include "dsp/kernels/RingTrasher.h"

namespace Quorvane
{

extern template class KernelProcessor<RingTrasher::State>;

class RingTrasherProcessor final : public KernelProcessor<RingTrasher::State>
{
};

} // namespace Quorvane
