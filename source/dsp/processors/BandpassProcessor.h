/*
 * Names the processor that runs Bandpass::State; the extern template keeps includers from
 * instantiating KernelProcessor themselves.
 */
#pragma once

#include "dsp/KernelProcessor.h"
#include "dsp/kernels/Bandpass.h"

namespace Quorvane
{

extern template class KernelProcessor<Bandpass::State>;

class BandpassProcessor final : public KernelProcessor<Bandpass::State>
{
};

} // namespace Quorvane
