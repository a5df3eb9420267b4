#include "dsp/EffectTypes.h"

#include "dsp/processors/GainPanProcessor.h"
#include "dsp/processors/PingPongProcessor.h"
#include "dsp/processors/DampMetalProcessor.h"
#include "dsp/processors/RingTrasherProcessor.h"
#include "dsp/processors/ChoreProcessor.h"
#include "dsp/processors/DrillaProcessor.h"
#include "dsp/processors/PeakEQProcessor.h"
#include "dsp/processors/NotchEQProcessor.h"
#include "dsp/processors/LowpassProcessor.h"
#include "dsp/processors/HighpassProcessor.h"
#include "dsp/processors/BandpassProcessor.h"
#include "dsp/processors/ScreamoProcessor.h"
#include "dsp/processors/BotDelayProcessor.h"
#include "dsp/processors/LofiProcessor.h"
#include "dsp/processors/VerbProcessor.h"
#include "dsp/processors/PitchaProcessor.h"
#include "dsp/processors/RingProcessor.h"
#include "dsp/processors/PhasedProcessor.h"
#include "dsp/processors/SaturateProcessor.h"
#include "dsp/processors/FoldProcessor.h"
#include "dsp/processors/TransientProcessor.h"
#include "dsp/processors/VowelProcessor.h"
#include "dsp/processors/ResynthProcessor.h"

namespace Quorvane
{

namespace
{
    template <class P>
    std::unique_ptr<EffectProcessor> make()
    {
        return std::make_unique<P>();
    }

    using Factory = std::unique_ptr<EffectProcessor> (*)();

    // Index order is fixed: presets, host projects and the editor depend on it.
    constexpr Factory factories[numEffectTypes] = {
        &make<EffectProcessor>,
        &make<GainPanProcessor>,
        &make<PingPongProcessor>,
        &make<DampMetalProcessor>,
        &make<RingTrasherProcessor>,
        &make<ChoreProcessor>,
        &make<DrillaProcessor>,
        &make<PeakEQProcessor>,
        &make<NotchEQProcessor>,
        &make<LowpassProcessor>,
        &make<HighpassProcessor>,
        &make<BandpassProcessor>,
        &make<ScreamoProcessor>,
        &make<BotDelayProcessor>,
        &make<LofiProcessor>,
        &make<VerbProcessor>,
        &make<PitchaProcessor>,
        &make<RingProcessor>,
        &make<PhasedProcessor>,
        &make<SaturateProcessor>,
        &make<FoldProcessor>,
        &make<TransientProcessor>,
        &make<VowelProcessor>,
        &make<ResynthProcessor>,
    };
} // namespace

std::unique_ptr<EffectProcessor> createEffectProcessor(int index)
{
    return factories[juce::jlimit(0, numEffectTypes - 1, index)]();
}

} // namespace Quorvane
