/*
 * Names the processor that runs Pitcha::State; the extern template keeps includers from
 * instantiating KernelProcessor themselves.
 */
#pragma once

#include "dsp/KernelProcessor.h"
#include "dsp/kernels/Pitcha.h"

namespace Quorvane
{

extern template class KernelProcessor<Pitcha::State>;

class PitchaProcessor final : public KernelProcessor<Pitcha::State>
{
};

} // namespace Quorvane
