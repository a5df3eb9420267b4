/*
 * Names the processor that runs PingPong::State; the extern template keeps includers from
 * instantiating KernelProcessor themselves.
 */
#pragma once

#include "dsp/KernelProcessor.h"
#include "dsp/kernels/PingPong.h"

namespace Quorvane
{

extern template class KernelProcessor<PingPong::State>;

class PingPongProcessor final : public KernelProcessor<PingPong::State>
{
};

} // namespace Quorvane
