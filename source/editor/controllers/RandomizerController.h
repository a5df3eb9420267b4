#pragma once

#include "editor/controllers/EffectChainController.h"
#include "editor/views/EffectsUIData.h"
#include "editor/views/RandomizerView.h"
#include "gui/Colours.h"
#include "processor/PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace Quorvane
{

/** Gives the blocks' parameters and sequence steps new random values: "XY" the pads, "FX" the
    effect types, "SEQ" the sequencer settings and steps, "ALL" everything, which MIDI
    controller 85 also fires. Locked blocks are left alone. */
class RandomizerController : public juce::Button::Listener, public juce::ChangeListener
{
public:
    struct RandomizedParameter
    {
        juce::AudioProcessorParameter* parameter;
        int lockIndex;
    };

    enum ParameterList
    {
        padParameters,
        effectParameters,
        sequenceParameters
    };

    RandomizerController(PluginProcessor& processor, EffectChainController& chainController,
                         RandomizerView& view);
    ~RandomizerController() override;

    void buttonClicked(juce::Button*) override;
    /** The CC mapper's controller-85 trigger: the same as "ALL". */
    void changeListenerCallback(juce::ChangeBroadcaster*) override;

    void randomizeSequences();

    /** Run by the editor timer after the chain's update: lock buttons wear their block's colour. */
    void update();

    /** true = block excluded. Setting them also sets the lock buttons (on = included). */
    const std::vector<bool>& getLocks() const { return locks; }
    void setLocks(const std::vector<bool>& newLocks);

private:
    void randomize(ParameterList which);
    void randomizeAll();

    juce::SharedResourcePointer<EffectsUIData> effectsUIData;
    juce::SharedResourcePointer<ColourScheme> colourScheme;
    EffectChainController& chainController;
    RandomizerView& view;
    std::vector<std::vector<RandomizedParameter>> parameterLists;
    std::vector<bool> locks;
    juce::Random random;
    std::vector<std::atomic<float>*> effectTypeValues;
    juce::ChangeBroadcaster* ccMapper;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(RandomizerController)
};

} // namespace Quorvane
