/*
 * Names the processor that runs Fold::State; the extern template keeps includers from
 * instantiating KernelProcessor themselves.
 */
#pragma once

#include "dsp/KernelProcessor.h"
#include "dsp/kernels/Fold.h"

namespace Quorvane
{

extern template class KernelProcessor<Fold::State>;

class FoldProcessor final : public KernelProcessor<Fold::State>
{
};

} // namespace Quorvane
