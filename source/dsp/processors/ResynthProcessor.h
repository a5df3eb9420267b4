/*
 * Names the processor that runs Resynth::State; the extern template keeps includers from
 * instantiating KernelProcessor themselves.
 */
#pragma once

#include "dsp/KernelProcessor.h"
#include "dsp/kernels/Resynth.h"

namespace Quorvane
{

extern template class KernelProcessor<Resynth::State>;

class ResynthProcessor final : public KernelProcessor<Resynth::State>
{
};

} // namespace Quorvane
