/*
 * Names the processor that runs GainPan::State; the extern template keeps includers from
 * instantiating KernelProcessor themselves.
 */
#pragma once

#include "dsp/KernelProcessor.h"
#include "dsp/kernels/GainPan.h"

namespace Quorvane
{

extern template class KernelProcessor<GainPan::State>;

class GainPanProcessor final : public KernelProcessor<GainPan::State>
{
};

} // namespace Quorvane
