/*
 * Names the processor that runs Drilla::State; the extern template keeps includers from
 * instantiating KernelProcessor themselves.
 */
#pragma once

#include "dsp/KernelProcessor.h"
#include "dsp/kernels/Drilla.h"

namespace Quorvane
{

extern template class KernelProcessor<Drilla::State>;

class DrillaProcessor final : public KernelProcessor<Drilla::State>
{
};

} // namespace Quorvane
