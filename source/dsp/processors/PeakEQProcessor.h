/*
 * Names the processor that runs PeakEQ::State; the extern template keeps includers from
 * instantiating KernelProcessor themselves.
 */
#pragma once

#include "dsp/KernelProcessor.h"
#include "dsp/kernels/PeakEQ.h"

namespace Quorvane
{

extern template class KernelProcessor<PeakEQ::State>;

class PeakEQProcessor final : public KernelProcessor<PeakEQ::State>
{
};

} // namespace Quorvane
