/*
 * Connects each slot of the effect chain view to its processor parameters and shared data. The
 * constructor binds each slot's pads, knobs, switches, direction buttons and value labels, and
 * registers one BlockEvents listener per block; its callbacks turn pad gestures, drops and menu
 * commands into parameter changes. Step values travel separately: an edit marks a per-slot dirty
 * flag, and update, run by the editor timer, copies the steps into the processor's atomic rows, or
 * reads them back when the processor signals new sequences. Copying, pasting and moving a block
 * all pass through BlockCopyBuffer.
 */
#include "editor/controllers/EffectChainController.h"

#include "persistence/ParameterGesture.h"

namespace Quorvane
{

namespace
{
    // The static check lets a view mode index pass unchanged between processor.viewModes, each
    // block's viewMode and the strip's tabs.
    constexpr int numBlocks = EffectChainView::numBlocks;
    static_assert(PluginProcessor::numViewModes == EffectBlockComponent::numViewModes);

    using StepRow = std::array<std::atomic<float>, PluginProcessor::numSteps>;

    // Copies as many steps as both sides hold; any extra steps in the view keep their values.
    void readSteps(const StepRow& row, std::vector<float>& steps)
    {
        for (size_t k = 0; k < steps.size() && k < row.size(); ++k)
            steps[k] = row[k].load();
    }

    // Stores only the first steps that both sides hold; the rest of the row stays untouched.
    void writeSteps(const std::vector<float>& steps, StepRow& row)
    {
        for (size_t k = 0; k < steps.size() && k < row.size(); ++k)
            row[k].store(steps[k]);
    }
} // namespace

EffectChainController::EffectChainController(EffectChainView& view, PluginProcessor& p)
    : chainView(view), processor(p)
{
    auto& state = processor.parameters;
    // Used only by randomizeSteps.
    random.setSeedRandomly();

    for (int n = 0; n < numBlocks; ++n)
    {
        const auto i = (size_t) n;
        // The block, strip and parameter IDs of slot n share index i, and every per-slot vector
        // below is filled in this same order, so index i always means slot n.
        auto& block = *chainView.blocks[i];
        auto& meta = *chainView.metaComponents[i];
        const auto& ids = processor.slotIDs[i];

        // The pad follows its parameters; only a real move repaints it.
        const auto follow = [&block](float& field) {
            return [&block, &field](float v) {
                // A value of 1.2 is stored as 1.0, and a value equal to the stored one causes no
                // repaint.
                const auto clamped = juce::jlimit(0.0f, 1.0f, v);
                if (field != clamped)
                {
                    field = clamped;
                    block.repaint();
                }
            };
        };
        xAttachments.push_back(std::make_unique<juce::ParameterAttachment>(
            *state.getParameter(ids.x), follow(block.x)));
        yAttachments.push_back(std::make_unique<juce::ParameterAttachment>(
            *state.getParameter(ids.y), follow(block.y)));

        // The raw atomic is polled by syncEffect on every tick; the parameter object is kept for
        // writes from drops and pastes.
        effectTypeValues.push_back(state.getRawParameterValue(ids.type));
        effectTypeParameters.push_back(state.getParameter(ids.type));

        // Each BlockEvents lives in its own heap object, so the pointer handed to the block stays
        // valid as the vector grows. The destructor removes it by the same index.
        block.addListener(blockEvents.emplace_back(std::make_unique<BlockEvents>(*this, n)).get());

        readSteps(processor.xSequenceData[i], block.xSteps);
        readSteps(processor.ySequenceData[i], block.ySteps);

        auto& toggles = toggleAttachments.emplace_back();
        // Switch k is bound to the k-th ID in this list, so the strip's switches must be ordered
        // bypass, X active, Y active.
        const juce::String* toggleIDs[] = { &ids.bypass, &ids.xSequence.active, &ids.ySequence.active };
        for (size_t k = 0; k < 3; ++k)
            toggles.push_back(std::make_unique<ButtonAttachment>(state, *toggleIDs[k], *meta.switches[k]));

        for (auto& tab : meta.tabButtons)
            tab->addListener(this);
        for (auto& label : meta.tabLabels)
            label->setColour(juce::Label::backgroundColourId, (*colourScheme)[ColourScheme::controlBody]);

        for (int axis = 0; axis < 2; ++axis)
        {
            // Axis 0 is X and axis 1 is Y. Knob 0 and value label 0 show divisions; knob 1 and
            // value label 1 show the step count.
            auto& bindings = axis == 0 ? xBindings : yBindings;
            auto& controls = block.controlsFor(axis);
            const auto& divisionsID = ids.sequence(axis).divisions;
            const auto& stepsID = ids.sequence(axis).steps;
            const auto& directionID = ids.sequence(axis).direction;

            bindings.divisionsSliders.push_back(std::make_unique<SliderAttachment>(state, divisionsID, *controls.knobs[0]));
            bindings.stepsSliders.push_back(std::make_unique<SliderAttachment>(state, stepsID, *controls.knobs[1]));
            bindings.directionButtons.push_back(std::make_unique<CyclingButtonParameterBinder>(
                controls.directionButton, state.getParameter(directionID), state.getParameterRange(directionID)));
            bindings.divisionsDisplays.push_back(
                std::make_unique<ValueDisplayBinding>(state, divisionsID, *controls.valueLabels[0]));
            bindings.stepsDisplays.push_back(
                std::make_unique<ValueDisplayBinding>(state, stepsID, *controls.valueLabels[1]));
        }

        block.xSequencerControls.randomButton.addListener(this);
        block.ySequencerControls.randomButton.addListener(this);

        // Each block starts in the view mode that the processor stored for it.
        block.viewMode = processor.viewModes[n];

        // These atomics are cached so that syncSequencers can read them on every tick without
        // looking up parameters by ID.
        xActiveValues.push_back(state.getRawParameterValue(ids.xSequence.active));
        yActiveValues.push_back(state.getRawParameterValue(ids.ySequence.active));
        xStepCountValues.push_back(state.getRawParameterValue(ids.xSequence.steps));
        yStepCountValues.push_back(state.getRawParameterValue(ids.ySequence.steps));
    }

    // Slot 0's range converts dropped effect indices for every slot, so all type parameters are
    // taken to share one range.
    effectTypeRange = state.getParameterRange(processor.slotIDs[0].type);

    // Only now, with every slot bound, do the pads take their current parameter values:
    // sendInitialUpdate runs each follow callback once.
    for (auto& attachment : xAttachments)
        attachment->sendInitialUpdate();
    for (auto& attachment : yAttachments)
        attachment->sendInitialUpdate();
}

EffectChainController::~EffectChainController()
{
    // Only listeners are removed here; the attachments and bindings detach when their members are
    // destroyed.
    for (int n = 0; n < numBlocks; ++n)
    {
        auto& block = *chainView.blocks[(size_t) n];
        block.removeListener(blockEvents[(size_t) n].get());
        block.xSequencerControls.randomButton.removeListener(this);
        block.ySequencerControls.randomButton.removeListener(this);
        for (auto& tab : chainView.metaComponents[(size_t) n]->tabButtons)
            tab->removeListener(this);
    }
}

//==============================================================================
juce::AudioProcessorParameter& EffectChainController::parameter(const juce::String& id)
{
    // Expects the ID of an existing parameter; the callers in this class pass only IDs taken from
    // processor.slotIDs.
    auto* p = processor.parameters.getParameter(id);
    jassert(p != nullptr);
    return *p;
}

void EffectChainController::setAsGesture(juce::AudioProcessorParameter& p, float normalisedValue)
{
    setParameterAsGesture(p, normalisedValue);
}

void EffectChainController::setAsGesture(const juce::String& parameterID, float normalisedValue)
{
    setAsGesture(parameter(parameterID), normalisedValue);
}

//==============================================================================
// The press and the release carry a position too: without it a click would move the cursor
// but not the parameter, and a release away from the last drag would leave the two apart.
void EffectChainController::BlockEvents::padPressed()
{
    // Both axes open their gestures before the first value is sent, so the host groups each axis's
    // changes from press to release.
    const auto i = (size_t) slot;
    auto& x = *controller.xAttachments[i];
    auto& y = *controller.yAttachments[i];
    x.beginGesture();
    y.beginGesture();
    padDragged();
}

void EffectChainController::BlockEvents::padDragged()
{
    const auto i = (size_t) slot;
    // block.x and block.y already hold the position the view set from the mouse; this pushes both
    // values to their parameters.
    const auto& block = *controller.chainView.blocks[i];
    controller.xAttachments[i]->setValueAsPartOfGesture(block.x);
    controller.yAttachments[i]->setValueAsPartOfGesture(block.y);
}

void EffectChainController::BlockEvents::padReleased()
{
    // The final position is sent before the gestures close, so it belongs to the same gesture.
    padDragged();
    controller.xAttachments[(size_t) slot]->endGesture();
    controller.yAttachments[(size_t) slot]->endGesture();
}

// Only marks the axis dirty; the edited steps reach the processor at the next update tick.
void EffectChainController::BlockEvents::sequenceEdited(int axis)
{
    (axis == 0 ? controller.xStepsDirty : controller.yStepsDirty)[(size_t) slot] = true;
}

void EffectChainController::BlockEvents::mapLastCC(int axis)
{
    // The target of the CC mapping is this slot's pad parameter for the given axis.
    controller.processor.ccMapper.mapLastCCToParameter(controller.processor.slotIDs[(size_t) slot].pad(axis));
}

void EffectChainController::BlockEvents::clearCCMapping(int axis)
{
    controller.processor.ccMapper.clearCCMapping(controller.processor.slotIDs[(size_t) slot].pad(axis));
}

void EffectChainController::BlockEvents::copySettings()
{
    // The copy buffer belongs to the processor and is shared by every slot, so a copy made in one
    // block can be pasted into any other.
    controller.copyBlockData(slot, controller.processor.blockCopyBuffer);
}

void EffectChainController::BlockEvents::pasteAllSettings()
{
    controller.pasteBlockData(slot, controller.processor.blockCopyBuffer);
}

void EffectChainController::BlockEvents::pasteAllSequences()
{
    controller.pasteSequences(slot, controller.processor.blockCopyBuffer);
}

void EffectChainController::BlockEvents::pasteSequence(int axis)
{
    controller.pasteSequence(slot, axis, controller.processor.blockCopyBuffer);
}

void EffectChainController::pasteSequence(int n, int axis, const BlockCopyBuffer& buffer)
{
    // The order is the active switch first, then divisions, steps and direction, and the step
    // values last.
    const auto& source = axis == 0 ? buffer.x : buffer.y;
    setActiveSwitch(n, axis, source.active);
    pasteSequenceParameters(n, axis, source);
    pasteStepValues(n, axis, source);
}

void EffectChainController::pasteSequences(int n, const BlockCopyBuffer& buffer)
{
    setActiveSwitch(n, 0, buffer.x.active);
    setActiveSwitch(n, 1, buffer.y.active);
    pasteSequenceParameters(n, 0, buffer.x);
    pasteSequenceParameters(n, 1, buffer.y);
    pasteStepValues(n, 0, buffer.x);
    pasteStepValues(n, 1, buffer.y);
}

void EffectChainController::setActiveSwitch(int n, int axis, bool on)
{
    // The switch's attachment carries the change into the parameter.
    const auto which = axis == 0 ? EffectBlockMetaComponent::xActiveSwitch : EffectBlockMetaComponent::yActiveSwitch;
    // Using dontSendNotification here would change the switch but leave its parameter at the old
    // value.
    chainView.metaComponents[(size_t) n]->switches[(size_t) which]->setToggleState(on, juce::sendNotification);
}

void EffectChainController::pasteSequenceParameters(int n, int axis, const BlockCopyBuffer::Axis& source)
{
    const auto i = (size_t) n;
    // The buffer holds normalised values read by copyBlockData with getValue, so they are written
    // back unchanged.
    setAsGesture(processor.slotIDs[i].sequence(axis).divisions, source.divisions);
    setAsGesture(processor.slotIDs[i].sequence(axis).steps, source.steps);
    setAsGesture(processor.slotIDs[i].sequence(axis).direction, source.direction);
}

void EffectChainController::pasteStepValues(int n, int axis, const BlockCopyBuffer::Axis& source)
{
    // A buffer that holds fewer steps (a fresh one holds none) leaves the others as they are.
    auto& steps = chainView.blocks[(size_t) n]->stepsFor(axis);
    // An 8-step buffer pasted into a 16-step block overwrites steps 0 to 7; a 32-step buffer
    // pasted into it copies only its first 16 steps.
    std::copy_n(source.stepValues.begin(), std::min(source.stepValues.size(), steps.size()), steps.begin());
    (axis == 0 ? xStepsDirty : yStepsDirty)[(size_t) n] = true;
    chainView.blocks[(size_t) n]->repaint();
}

//==============================================================================
void EffectChainController::dropOnBlock(int n)
{
    auto& block = *chainView.blocks[(size_t) n];
    const auto& description = block.droppedDescription;

    // An integer description is an effect index in the type parameter's own units. With a range of
    // 0 to 7, index 3 becomes 3/7, about 0.43, and an index past the end is clamped to 1.
    if (description.isInt() || description.isInt64())
    {
        const auto normalised = juce::jlimit(0.0f, 1.0f, effectTypeRange.convertTo0to1((float) (int) description));
        setAsGesture(*effectTypeParameters[(size_t) n], normalised);
        return;
    }

    // A slot drag names its source by component. The matching slot is the source of the move, and
    // a source that matches none of these blocks is ignored.
    if (description.isString() && description.toString() == EffectBlockComponent::slotDragDescription)
    {
        for (int s = 0; s < numBlocks; ++s)
        {
            if (chainView.blocks[(size_t) s].get() == block.droppedSource.getComponent())
            {
                moveBlock(s, n);
                return;
            }
        }
    }
}

void EffectChainController::moveBlock(int source, int destination)
{
    if (source == destination)
        return;

    // Remove and insert: the blocks in between shift one slot towards the source.
    BlockCopyBuffer moved;
    copyBlockData(source, moved);
    // Moving slot 1 to slot 3 copies 2 into 1, then 3 into 2, then the saved slot 1 into 3. Moving
    // slot 3 to slot 1 copies 2 into 3, then 1 into 2, then the saved slot 3 into 1.
    const int direction = source < destination ? 1 : -1;
    // Each slot is copied just before the loop overwrites it, so every slot is read while it still
    // holds its old data.
    for (int k = source; k != destination; k += direction)
    {
        BlockCopyBuffer next;
        copyBlockData(k + direction, next);
        pasteBlockData(k, next);
    }
    pasteBlockData(destination, moved);

    // pasteBlockData set only the blocks' modes, so the processor's stored modes are copied back
    // from them for every slot.
    for (int n = 0; n < numBlocks; ++n)
        processor.viewModes[n] = chainView.blocks[(size_t) n]->viewMode;
}

void EffectChainController::copyBlockData(int n, BlockCopyBuffer& buffer)
{
    const auto i = (size_t) n;
    const auto& block = *chainView.blocks[i];
    const auto& meta = *chainView.metaComponents[i];

    // All parameter fields hold normalised values from 0 to 1; the switches' toggle states stand
    // for bypass and active.
    buffer.effectType = effectTypeParameters[i]->getValue();
    buffer.bypass = meta.switches[EffectBlockMetaComponent::bypassSwitch]->getToggleState();
    for (int axis = 0; axis < 2; ++axis)
    {
        auto& target = axis == 0 ? buffer.x : buffer.y;
        // The pad fields follow their parameters through the attachments, so they hold the same
        // values.
        target.padValue = axis == 0 ? block.x : block.y;
        target.divisions = parameter(processor.slotIDs[i].sequence(axis).divisions).getValue();
        target.steps = parameter(processor.slotIDs[i].sequence(axis).steps).getValue();
        target.direction = parameter(processor.slotIDs[i].sequence(axis).direction).getValue();
        target.active = meta.switches[(size_t) (axis == 0 ? EffectBlockMetaComponent::xActiveSwitch
                                                          : EffectBlockMetaComponent::yActiveSwitch)]
                            ->getToggleState();
        // Step values come from the view, so edits not yet sent to the processor are included.
        target.stepValues = axis == 0 ? block.xSteps : block.ySteps;
    }
    buffer.viewMode = block.viewMode;
}

void EffectChainController::pasteBlockData(int n, const BlockCopyBuffer& buffer)
{
    const auto i = (size_t) n;
    auto& meta = *chainView.metaComponents[i];

    // Each pad value is sent as a complete gesture of its own.
    xAttachments[i]->setValueAsCompleteGesture(buffer.x.padValue);
    yAttachments[i]->setValueAsCompleteGesture(buffer.y.padValue);
    setAsGesture(*effectTypeParameters[i], buffer.effectType);

    // As with the active switches, bypass reaches its parameter through the switch's attachment.
    meta.switches[EffectBlockMetaComponent::bypassSwitch]->setToggleState(buffer.bypass, juce::sendNotification);
    // pasteSequences also sets both active switches and marks the steps of both axes dirty.
    pasteSequences(n, buffer);

    // The processor's stored mode follows only after a move, not after a paste.
    chainView.blocks[i]->viewMode = buffer.viewMode;
}

//==============================================================================
void EffectChainController::randomizeSteps(int n, int axis)
{
    // juce::Random::nextFloat gives values from 0 up to but not including 1.
    for (auto& step : chainView.blocks[(size_t) n]->stepsFor(axis))
        step = random.nextFloat();
    (axis == 0 ? xStepsDirty : yStepsDirty)[(size_t) n] = true;
    chainView.blocks[(size_t) n]->repaint();
}

void EffectChainController::buttonClicked(juce::Button* button)
{
    // Each slot is checked in turn, first for a tab and then for its two random buttons. The first
    // match handles the click, and a button that matches nothing is ignored.
    for (int n = 0; n < numBlocks; ++n)
    {
        auto& block = *chainView.blocks[(size_t) n];
        const auto& tabs = chainView.metaComponents[(size_t) n]->tabButtons;
        for (int mode = 0; mode < (int) tabs.size(); ++mode)
        {
            // A tab's index in tabButtons is its view mode; the processor's copy is set as well,
            // so both hold the same mode.
            if (tabs[(size_t) mode].get() == button)
            {
                block.viewMode = mode;
                processor.viewModes[n] = mode;
                return;
            }
        }
        if (button == &block.xSequencerControls.randomButton)
            return randomizeSteps(n, 0);
        if (button == &block.ySequencerControls.randomButton)
            return randomizeSteps(n, 1);
    }
}

//==============================================================================
void EffectChainController::colourSequencerControls(EffectBlockComponent::SequencerControls& controls,
                                                     juce::Colour effectColour)
{
    const auto& scheme = *colourScheme;
    for (auto& label : controls.valueLabels)
    {
        // Value labels show white text on the value background, while name labels take the
        // scheme's name colours.
        label->setColour(juce::Label::backgroundColourId, scheme[ColourScheme::valueBackground]);
        label->setColour(juce::Label::textColourId, juce::Colours::white);
    }
    for (auto& label : controls.nameLabels)
    {
        label->setColour(juce::Label::backgroundColourId, scheme[ColourScheme::controlNameBackground]);
        label->setColour(juce::Label::textColourId, scheme[ColourScheme::controlNameText]);
    }
    for (auto& knob : controls.knobs)
        knob->setColour(juce::Slider::rotarySliderFillColourId, effectColour);

    auto& direction = controls.directionButton;
    // The same body colour is used for on and off, so toggling changes only the text colour.
    direction.setColour(juce::TextButton::buttonColourId, scheme[ColourScheme::controlBody]);
    direction.setColour(juce::TextButton::buttonOnColourId, scheme[ColourScheme::controlBody]);
    direction.setColour(juce::TextButton::textColourOffId, effectColour);
    direction.setColour(juce::TextButton::textColourOnId, effectColour);

    auto& randomise = controls.randomButton;
    randomise.setColour(juce::TextButton::buttonColourId, scheme[ColourScheme::controlBody]);
    randomise.setColour(juce::TextButton::buttonOnColourId, scheme[ColourScheme::controlBody]);
    randomise.setColour(juce::TextButton::textColourOffId, scheme[ColourScheme::text]);
    randomise.setColour(juce::TextButton::textColourOnId, effectColour);
}

void EffectChainController::update()
{
    // exchange(false) reads and clears each flag in one step, so each signal from the processor is
    // handled in exactly one tick.
    const bool stepsChanged = processor.sequencesChanged.exchange(false);
    const bool modesChanged = processor.viewModesChanged.exchange(false);

    for (int n = 0; n < numBlocks; ++n)
    {
        // A mode stored by the processor overrides the block's mode only in the tick that signals
        // it.
        if (modesChanged)
            chainView.blocks[(size_t) n]->viewMode = processor.viewModes[n];
        // The mode is settled before syncSequencers, which uses it to decide what is drawn, and
        // exchangeSteps runs last.
        syncViewMode(n);
        syncEffect(n);
        syncSequencers(n);
        exchangeSteps(n, stepsChanged);
    }
}

void EffectChainController::syncViewMode(int n)
{
    auto& block = *chainView.blocks[(size_t) n];
    auto& meta = *chainView.metaComponents[(size_t) n];
    const int mode = block.viewMode;

    // The strip's mode is the one shown; the block's is the one asked for.
    if (meta.viewMode != mode)
    {
        meta.viewMode = mode;
        meta.updateTabColours();
        meta.repaint();
        block.repaint();
    }

    // Each sequencer's controls are visible only in that sequencer's own view, and pad view hides
    // both.
    block.xSequencerControls.setVisible(mode == EffectBlockComponent::xSequenceView);
    block.ySequencerControls.setVisible(mode == EffectBlockComponent::ySequenceView);
}

void EffectChainController::syncEffect(int n)
{
    const auto i = (size_t) n;
    auto& block = *chainView.blocks[i];
    auto& meta = *chainView.metaComponents[i];
    // shown starts with effect -1, so the first tick sets every slot's colours and name.
    auto& shown = shownSlots[i];
    const auto& effects = effectsUIData->effects;

    // Clamped as the render path reads the type, so that the table lookup stays inside it.
    const int effect = juce::jlimit(0, (int) effects.size() - 1, juce::roundToInt(effectTypeValues[i]->load()));
    const bool bypassed = meta.switches[EffectBlockMetaComponent::bypassSwitch]->getToggleState();
    const bool effectChanged = effect != shown.effect;
    // Nothing is updated unless the effect or the bypass state differs from what was last shown.
    if (! effectChanged && bypassed == shown.bypassed)
        return;

    const auto colour = effectsUIData->colourOf(effect);
    // Colours and the name change only with the effect; the name background below follows bypass
    // as well.
    if (effectChanged)
    {
        block.blockColour = colour;
        colourSequencerControls(block.xSequencerControls, colour);
        colourSequencerControls(block.ySequencerControls, colour);
        meta.nameLabel.setText(effects[(size_t) effect].name, juce::dontSendNotification);
        meta.blockColour = colour;
        meta.updateSwitchColours();
        meta.updateTabColours();
        meta.repaint();
        block.repaint();
    }
    meta.nameLabel.setColour(juce::Label::backgroundColourId,
                             bypassed ? juce::Colours::white.withMultipliedBrightness(0.8f) : colour);
    shown.effect = effect;
    shown.bypassed = bypassed;
}

namespace
{
    /** What a block draws of its sequencers in its view mode: a played step counts only
        where it is drawn, that is while its sequencer is active and on show. */
    std::array<int, 5> drawnSequencerState(const EffectBlockComponent& block)
    {
        // The booleans are stored as 0 or 1. In X sequence view with X active, a step move from 3
        // to 4 changes the array and causes a repaint; a Y move in that view leaves the Y entry at
        // -1, so no repaint follows.
        const int mode = block.viewMode;
        const bool padShown = mode == EffectBlockComponent::padView;
        const bool xShown = block.xActive && (padShown || mode == EffectBlockComponent::xSequenceView);
        const bool yShown = block.yActive && (padShown || mode == EffectBlockComponent::ySequenceView);
        const int stepCount = mode == EffectBlockComponent::xSequenceView   ? block.xStepCount
                              : mode == EffectBlockComponent::ySequenceView ? block.yStepCount
                                                                            : 0;
        return { xShown, yShown, xShown ? block.xPosition : -1, yShown ? block.yPosition : -1, stepCount };
    }
} // namespace

void EffectChainController::syncSequencers(int n)
{
    const auto i = (size_t) n;
    auto& block = *chainView.blocks[i];
    // The snapshot taken before the new values is compared with one taken after, so only a visible
    // change causes a repaint.
    const auto drawnBefore = drawnSequencerState(block);

    block.xPosition = processor.xCurrentSteps[n].load();
    block.yPosition = processor.yCurrentSteps[n].load();
    // The toggle parameters count as on above 0.5, and the step counts are rounded to whole
    // numbers.
    block.xActive = xActiveValues[i]->load() > 0.5f;
    block.yActive = yActiveValues[i]->load() > 0.5f;
    block.xStepCount = juce::roundToInt(xStepCountValues[i]->load());
    block.yStepCount = juce::roundToInt(yStepCountValues[i]->load());

    if (drawnSequencerState(block) != drawnBefore)
        block.repaint();

    const int mode = block.viewMode;
    // Only the direction button on show is refreshed with its parameter's text, and only when that
    // text differs.
    if (mode == EffectBlockComponent::xSequenceView || mode == EffectBlockComponent::ySequenceView)
    {
        const int axis = mode == EffectBlockComponent::xSequenceView ? 0 : 1;
        auto& button = block.controlsFor(axis).directionButton;
        auto& direction = parameter(processor.slotIDs[i].sequence(axis).direction);
        const auto text = direction.getText(direction.getValue(), 512);
        if (button.getButtonText() != text)
        {
            button.setButtonText(text);
            button.repaint();
        }
    }
}

void EffectChainController::exchangeSteps(int n, bool stepsChanged)
{
    const auto i = (size_t) n;
    auto& block = *chainView.blocks[i];

    // A restored state wins over edits not yet sent.
    if (stepsChanged)
    {
        readSteps(processor.xSequenceData[i], block.xSteps);
        readSteps(processor.ySequenceData[i], block.ySteps);
        xStepsDirty[i] = false;
        yStepsDirty[i] = false;
        block.repaint();
        return;
    }
    // Otherwise each axis is written only when it was edited, randomised or pasted since the last
    // tick.
    if (xStepsDirty[i])
    {
        writeSteps(block.xSteps, processor.xSequenceData[i]);
        xStepsDirty[i] = false;
    }
    if (yStepsDirty[i])
    {
        writeSteps(block.ySteps, processor.ySequenceData[i]);
        yStepsDirty[i] = false;
    }
}

} // namespace Quorvane
