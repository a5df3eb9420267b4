/*
 * Names the processor that runs BotDelay::State; the extern template keeps includers from
 * instantiating KernelProcessor themselves.
 */
#pragma once

#include "dsp/KernelProcessor.h"
#include "dsp/kernels/BotDelay.h"

namespace Quorvane
{

extern template class KernelProcessor<BotDelay::State>;

class BotDelayProcessor final : public KernelProcessor<BotDelay::State>
{
};

} // namespace Quorvane
