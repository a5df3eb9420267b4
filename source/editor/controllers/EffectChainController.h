#pragma once

#include "editor/controllers/CyclingButtonParameterBinder.h"
#include "editor/controllers/ValueDisplayBinding.h"
#include "editor/views/EffectChainView.h"
#include "editor/views/EffectsUIData.h"
#include "gui/Colours.h"
#include "processor/PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

namespace Quorvane
{

/** Stands between the chain view and the processor: turns pad gestures, step edits, drops,
    block menu commands and strip buttons into parameter changes, and refreshes the views
    from the processor every editor tick. */
class EffectChainController : public juce::Button::Listener
{
public:
    EffectChainController(EffectChainView& view, PluginProcessor& processor);
    ~EffectChainController() override;

    void buttonClicked(juce::Button*) override;

    void copyBlockData(int block, BlockCopyBuffer& buffer);
    void pasteBlockData(int block, const BlockCopyBuffer& buffer);

    /** Gives every step of one axis (0 X, 1 Y) of a block a new random value; the processor
        gets them at the next update. */
    void randomizeSteps(int block, int axis);

    /** Run by the editor timer: refreshes the views and exchanges steps with the processor. */
    void update();

private:
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;

    struct AxisBindings
    {
        std::vector<std::unique_ptr<SliderAttachment>> divisionsSliders, stepsSliders;
        std::vector<std::unique_ptr<ValueDisplayBinding>> divisionsDisplays, stepsDisplays;
        std::vector<std::unique_ptr<CyclingButtonParameterBinder>> directionButtons;
    };

    /** One slot's block events, turned into that slot's changes. */
    struct BlockEvents : EffectBlockComponent::Listener
    {
        BlockEvents(EffectChainController& c, int s) : controller(c), slot(s) {}

        void padPressed() override;
        void padDragged() override;
        void padReleased() override;
        void itemDropped() override { controller.dropOnBlock(slot); }
        void sequenceEdited(int axis) override;
        void mapLastCC(int axis) override;
        void clearCCMapping(int axis) override;
        void copySettings() override;
        void pasteAllSettings() override;
        void pasteAllSequences() override;
        void pasteSequence(int axis) override;

        EffectChainController& controller;
        const int slot;
    };

    void dropOnBlock(int block);
    void moveBlock(int source, int destination);
    void pasteSequence(int block, int axis, const BlockCopyBuffer& buffer);
    void pasteSequences(int block, const BlockCopyBuffer& buffer);
    void setActiveSwitch(int block, int axis, bool on);
    void pasteSequenceParameters(int block, int axis, const BlockCopyBuffer::Axis& source);
    void pasteStepValues(int block, int axis, const BlockCopyBuffer::Axis& source);
    void setAsGesture(const juce::String& parameterID, float normalisedValue);
    void setAsGesture(juce::AudioProcessorParameter& parameter, float normalisedValue);
    juce::AudioProcessorParameter& parameter(const juce::String& id);
    void colourSequencerControls(EffectBlockComponent::SequencerControls&, juce::Colour effectColour);

    // The steps of one tick, per slot. Each changes and repaints only what differs from what
    // is shown, so that an editor left alone costs next to nothing.
    void syncViewMode(int block);
    void syncEffect(int block);
    void syncSequencers(int block);
    void exchangeSteps(int block, bool stepsChanged);

    /** What a slot's strip and colours show, to tell when they must change. */
    struct ShownSlot
    {
        int effect = -1; // none yet: the first tick colours every slot
        bool bypassed = false;
    };

    EffectChainView& chainView;
    PluginProcessor& processor;
    std::vector<std::unique_ptr<juce::ParameterAttachment>> xAttachments;
    std::vector<std::unique_ptr<juce::ParameterAttachment>> yAttachments;
    std::vector<std::atomic<float>*> effectTypeValues;
    std::vector<juce::AudioProcessorParameter*> effectTypeParameters;
    juce::NormalisableRange<float> effectTypeRange { 0.0f, 1.0f };
    juce::SharedResourcePointer<EffectsUIData> effectsUIData;
    std::vector<bool> xStepsDirty = std::vector<bool>(EffectChainView::numBlocks, false);
    std::vector<bool> yStepsDirty = std::vector<bool>(EffectChainView::numBlocks, false);
    std::vector<std::vector<std::unique_ptr<ButtonAttachment>>> toggleAttachments;
    AxisBindings xBindings;
    AxisBindings yBindings;
    juce::Random random;

    juce::SharedResourcePointer<ColourScheme> colourScheme;
    std::vector<std::atomic<float>*> xActiveValues, yActiveValues;
    std::vector<std::atomic<float>*> xStepCountValues, yStepCountValues;
    std::vector<ShownSlot> shownSlots = std::vector<ShownSlot>(EffectChainView::numBlocks);
    std::vector<std::unique_ptr<BlockEvents>> blockEvents;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(EffectChainController)
};

} // namespace Quorvane
