/*
 * Names the processor that runs Chore::State; the extern template keeps includers from
 * instantiating KernelProcessor themselves.
 */
#pragma once

#include "dsp/KernelProcessor.h"
#include "dsp/kernels/Chore.h"

namespace Quorvane
{

extern template class KernelProcessor<Chore::State>;

class ChoreProcessor final : public KernelProcessor<Chore::State>
{
};

} // namespace Quorvane
