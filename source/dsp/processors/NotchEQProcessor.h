/*
 * Names the processor that runs NotchEQ::State; the extern template keeps includers from
 * instantiating KernelProcessor themselves.
 */
#pragma once

#include "dsp/KernelProcessor.h"
#include "dsp/kernels/NotchEQ.h"

namespace Quorvane
{

extern template class KernelProcessor<NotchEQ::State>;

class NotchEQProcessor final : public KernelProcessor<NotchEQ::State>
{
};

} // namespace Quorvane
