/*
 * Names the processor that runs Lofi::State; the extern template keeps includers from
 * instantiating KernelProcessor themselves.
 */
#pragma once

#include "dsp/KernelProcessor.h"
#include "dsp/kernels/Lofi.h"

namespace Quorvane
{

extern template class KernelProcessor<Lofi::State>;

class LofiProcessor final : public KernelProcessor<Lofi::State>
{
};

} // namespace Quorvane
