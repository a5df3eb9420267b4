/*
 * Names the processor that runs Transient::State; the extern template keeps includers from
 * instantiating KernelProcessor themselves.
 */
#pragma once

#include "dsp/KernelProcessor.h"
#include "dsp/kernels/Transient.h"

namespace Quorvane
{

extern template class KernelProcessor<Transient::State>;

class TransientProcessor final : public KernelProcessor<Transient::State>
{
};

} // namespace Quorvane
