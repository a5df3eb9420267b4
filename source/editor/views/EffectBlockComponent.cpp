/*
 * Draws one effect block as a square that shows either an XY pad or the X or Y step sequence. It
 * turns mouse input into pad positions, step edits, slot drags and context-menu commands for the
 * registered listeners. resized derives the pad, step and control rectangles from the width, and
 * both paint and the mouse handlers read them. Context-menu picks are queued as function pointers
 * and delivered later by the PendingCommands async updater. A drop records its description and
 * source before the listeners are notified.
 */
#include "editor/views/EffectBlockComponent.h"

#include <utility>

namespace Quorvane
{

// itemDragEnter compares string descriptions against this to tell a block-to-block slot drag from
// an effect-type drag, which carries an int.
const juce::String EffectBlockComponent::slotDragDescription { "fx_slot" };

//==============================================================================
void EffectBlockComponent::SequencerControls::setVisible(bool shouldBeVisible)
{
    // The labels, knobs and both buttons of one axis are shown or hidden together.
    for (auto& label : valueLabels)
        label->setVisible(shouldBeVisible);
    for (auto& label : nameLabels)
        label->setVisible(shouldBeVisible);
    for (auto& knob : knobs)
        knob->setVisible(shouldBeVisible);
    directionButton.setVisible(shouldBeVisible);
    randomButton.setVisible(shouldBeVisible);
}

void EffectBlockComponent::PendingCommands::handleAsyncUpdate()
{
    // A listener may pick another command; it waits for the next delivery.
    const auto picked = std::exchange(queue, {});
    // Commands run in the order the menu queued them, each one called on every listener.
    for (auto* command : picked)
        block.listeners.call(command);
}

//==============================================================================
EffectBlockComponent::EffectBlockComponent()
{
    // Two rows per axis, RATE then LENGTH, so index 0 of nameLabels, valueLabels and knobs is RATE
    // and index 1 is LENGTH; resized relies on there being exactly two.
    const char* rowNames[] = { "RATE", "LENGTH" };
    for (auto* controls : { &xSequencerControls, &ySequencerControls })
    {
        for (auto* rowName : rowNames)
        {
            auto& name = controls->nameLabels.emplace_back(std::make_unique<juce::Label>(juce::String(), rowName));
            name->setJustificationType(juce::Justification::centred);
            name->setFont(juce::Font(12.0f));
            // Added hidden; SequencerControls::setVisible shows them.
            addChildComponent(*name);

            auto& value = controls->valueLabels.emplace_back(std::make_unique<juce::Label>());
            value->setJustificationType(juce::Justification::centred);
            value->setFont(juce::Font(12.0f));
            addChildComponent(*value);

            auto& knob = controls->knobs.emplace_back(std::make_unique<juce::Slider>(
                juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox));
            knob->setTextBoxStyle(juce::Slider::NoTextBox, true, 0, 0);
            addChildComponent(*knob);
        }
        // Both axes' controls get identical bounds in resized and overlap, so only their
        // visibility tells them apart.
        addChildComponent(controls->directionButton);
        addChildComponent(controls->randomButton);
    }
}

EffectBlockComponent::~EffectBlockComponent() = default;

//==============================================================================
void EffectBlockComponent::resized()
{
    // Laid out as a square of the component's width.
    const int w = getWidth();
    // inner is the width less an 8 px margin, floored at 0; e.g. w = 200 gives inner = 192.
    const int inner = juce::jmax(w - 8, 0);

    // Widths under 5 give an empty pad, since w - 4 would be 0 or negative; w = 200 gives a 196 px
    // square at (2, 2).
    padBounds = w < 5 ? juce::Rectangle<int>() : juce::Rectangle<int>(2, 2, w - 4, w - 4);
    // The area the cursor centre may reach: inset by the cursor radius plus the margin, so the
    // cursor disc stays inside the inner square.
    xyArea = padBounds.toFloat().reduced(cursorRadius + innerMargin);

    // The steps take the top half of the inner width; w = 200 gives a stepHeight of 96.
    const int stepHeight = inner / 2;
    stepArea = { 4, 4, inner, stepHeight };
    // Each step slot is one sixteenth of inner (192 gives 12 px), and the row is centred on x0.
    // Each bar is 2 px narrower than its slot, which leaves a gap.
    const int s = (int) ((float) inner * 0.0625f);
    const int x0 = 5 + (inner - numSteps * s) / 2;
    for (int i = 0; i < numSteps; ++i)
        stepBounds[(size_t) i] = { x0 + i * s, 4, juce::jmax(s - 2, 0), stepHeight };

    // rest is the height left under the steps. For w = 200: rest = 200 - 12 - 96 = 92, c = 68, a =
    // 92, b = 92, top = 106 and areaHeight = 64.
    const int rest = juce::jmax(w - 12 - stepHeight, 0);
    const int c = rest >= 25 ? rest - 24 : 0;
    const int a = juce::jmax(inner / 2 - 4, 0);
    const int b = juce::jmax(inner - a - 8, 0);
    const int top = stepHeight + 10;
    const int areaHeight = juce::jmax(c, 4) - 4;
    leftControlsArea = { 6, top, a, areaHeight };
    rightControlsArea = { a + 10, top, b, areaHeight };

    // v is the value-label height, c - 20 (48 for w = 200), or 0 when c is under 21. buttonTop
    // centres the buttons in what rest leaves below c: 106 + 68 + (92 - 68 - 24) / 2 = 174.
    const int v = juce::jmax(c, 4) >= 21 ? c - 20 : 0;
    const int buttonTop = top + c + (rest - c >= 5 ? (rest - c - 24) / 2 : -10);

    // The knob sits just right of its value label, 2 px in and 4 px narrower and shorter; a label
    // under 5 px tall gives a zero-height knob.
    const auto knobBounds = [](juce::Rectangle<int> label) {
        return juce::Rectangle<int>(label.getRight() + 2, label.getY() + 2, juce::jmax(label.getWidth() - 4, 0),
                                    label.getHeight() < 5 ? 0 : label.getHeight() - 4);
    };

    for (auto* controls : { &xSequencerControls, &ySequencerControls })
    {
        // The value labels start at top + 16, just under the 16 px name labels, and take the left
        // half of each column.
        const juce::Rectangle<int> values[] = { { 6, stepHeight + 26, a / 2, v }, { a + 10, stepHeight + 26, b / 2, v } };
        controls->nameLabels[0]->setBounds(6, top, a, 16);
        controls->nameLabels[1]->setBounds(a + 10, top, b, 16);
        for (size_t k = 0; k < 2; ++k)
        {
            controls->valueLabels[k]->setBounds(values[k]);
            controls->knobs[k]->setBounds(knobBounds(values[k]));
        }
        controls->directionButton.setBounds(6, buttonTop, a, 20);
        controls->randomButton.setBounds(a + 10, buttonTop, b, 20);
    }
}

//==============================================================================
void EffectBlockComponent::paint(juce::Graphics& g)
{
    const auto& scheme = *colourScheme;
    // The frame takes the drag colour while something hovers and dark grey otherwise; the inner
    // fill leaves only an innerMargin border of it.
    g.setColour(dragOver ? dragColour : Palette::darkGrey);
    g.fillRect(padBounds);
    g.setColour(scheme[ColourScheme::padBackground]);
    g.fillRect(padBounds.reduced((int) innerMargin));

    // Only one view is painted; any other viewMode value paints just the frame.
    if (viewMode == xSequenceView)
        paintSequence(g, xActive, xSteps, xStepCount, xPosition);
    else if (viewMode == ySequenceView)
        paintSequence(g, yActive, ySteps, yStepCount, yPosition);
    else if (viewMode == padView)
        paintPad(g);
}

void EffectBlockComponent::paintPad(juce::Graphics& g)
{
    const auto area = xyArea;
    // x and y are clamped to [0, 1] and y is flipped so that 1 is the top; e.g. x = 0.5 on a 100
    // px wide area starting at 10 gives 60.
    const juce::Point<float> p { area.getX() + juce::jlimit(0.0f, 1.0f, x) * area.getWidth(),
                                 area.getY() + juce::jlimit(0.0f, 1.0f, 1.0f - y) * area.getHeight() };

    // The glow follows what the sequencers play, the cursor what the pad holds.
    const auto stepValue = [](const std::vector<float>& steps, int position) {
        // The play position is clamped into the step vector, so an out-of-range position reads the
        // first or last step.
        return steps[(size_t) juce::jlimit(0, (int) steps.size() - 1, position)];
    };
    auto glow = p;
    if (xActive)
        glow.x = area.getX() + area.getWidth() * stepValue(xSteps, xPosition);
    if (yActive)
        glow.y = area.getY() + area.getHeight() * (1.0f - stepValue(ySteps, yPosition));

    const auto innerSquare = padBounds.toFloat().reduced(innerMargin);
    // A radial gradient runs from a faint block colour at the glow point to transparent at the
    // bottom-left corner.
    g.setGradientFill(juce::ColourGradient(blockColour.withAlpha((juce::uint8) 0x24), glow,
                                           blockColour.withAlpha((juce::uint8) 0), innerSquare.getBottomLeft(), true));
    g.fillRect(innerSquare);

    // The crosshair marks the played position, and only while a sequencer is active.
    if (xActive || yActive)
    {
        g.setColour(blockColour.withAlpha((juce::uint8) 0x4c));
        g.fillRect(area.getX(), glow.y, area.getWidth(), 1.0f);
        g.fillRect(glow.x, area.getY(), 1.0f, area.getHeight());
    }

    g.setColour(blockColour);
    // An outer disc of cursorRadius, then an 8 px darker centre.
    g.fillEllipse(p.x - cursorRadius, p.y - cursorRadius, 2.0f * cursorRadius, 2.0f * cursorRadius);
    g.setColour(blockColour.withMultipliedBrightness(0.8f));
    g.fillEllipse(p.x - 4.0f, p.y - 4.0f, 8.0f, 8.0f);
}

void EffectBlockComponent::paintSequence(juce::Graphics& g, bool active, const std::vector<float>& steps,
                                         int stepCount, int currentStep)
{
    const auto& scheme = *colourScheme;
    // An inactive sequence uses the idle grey as its base, so its steps look like the steps past
    // stepCount.
    const auto base = active ? blockColour : scheme[ColourScheme::idleStep];
    const auto dimBase = base.withMultipliedBrightness(0.5f);
    const auto grey = scheme[ColourScheme::idleStep];
    const auto dimGrey = grey.withMultipliedBrightness(0.5f);
    const auto track = scheme[ColourScheme::stepTrack];
    // The dimmed track has half the alpha, rounded and capped at 255.
    const auto dimTrack = track.withAlpha((juce::uint8) juce::jmin(255, juce::roundToInt(track.getAlpha() * 0.5f)));

    for (int i = 0; i < numSteps && i < (int) steps.size(); ++i)
    {
        const auto r = stepBounds[(size_t) i];
        // Every fourth step (0, 4, 8, ...) is drawn at full colour; the others use the dimmed
        // colours.
        const bool onBeat = i % 4 == 0;

        g.setColour(onBeat ? track : dimTrack);
        // The track runs 2 px below the step bounds.
        g.fillRect(r.getX(), r.getY(), r.getWidth(), r.getHeight() + 2);

        // The bar height scales the step height by the step's value: 0.5 on a 96 px step gives 48
        // px, drawn up from the bottom.
        const int h = juce::jmax(0, (int) ((float) r.getHeight() * steps[(size_t) i]));
        const int barTop = r.getY() + r.getHeight() - h;
        // Steps at or beyond stepCount lie outside the sequence's length and are drawn in grey.
        if (i < stepCount)
            g.setColour(onBeat ? base : dimBase);
        else
            g.setColour(onBeat ? grey : dimGrey);
        g.fillRect(r.getX(), barTop, r.getWidth(), h);

        // The played step lights up from its bar's top to the bottom of its track.
        if (active && i == currentStep)
        {
            g.setColour(scheme[ColourScheme::playedStep]);
            g.fillRect(r.getX(), barTop, r.getWidth(), juce::jmax(0, r.getBottom() + 2 - barTop));
        }
    }

    // The control areas get their background here, under the child labels and knobs.
    g.setColour(scheme[ColourScheme::valueBackground]);
    g.fillRect(leftControlsArea);
    g.fillRect(rightControlsArea);
}

//==============================================================================
void EffectBlockComponent::setPadPosition(juce::Point<int> mouse)
{
    // Measured against the whole pad, without its inset: the pad's edges reach 0 and 1
    // a little before the cursor area does, which makes the extremes easy to hit.
    const auto width = (float) padBounds.getWidth();
    const auto height = (float) padBounds.getHeight();
    // A zero-size pad gives 0. Nothing is clamped here, so a drag outside the pad yields values
    // below 0 or above 1; paintPad clamps them only for drawing.
    x = width > 0.0f ? (float) mouse.x / width : 0.0f;
    y = height > 0.0f ? 1.0f - (float) mouse.y / height : 0.0f;
}

int EffectBlockComponent::stepAt(int mouseX) const
{
    // Returns the first step whose bar spans mouseX, both edges included; the result is -1 in the
    // gaps between bars and outside the row.
    for (int i = 0; i < numSteps; ++i)
    {
        const auto& r = stepBounds[(size_t) i];
        if (mouseX >= r.getX() && mouseX <= r.getRight())
            return i;
    }
    return -1;
}

void EffectBlockComponent::editStep(int step, int mouseY)
{
    const auto r = stepBounds[(size_t) step];
    // A zero-height step would divide by zero, so nothing changes.
    if (r.getHeight() <= 0)
        return;
    // The mouse is clamped to the step area, so a drag above or below it sets 1 or 0. E.g. with a
    // bottom of 100 and a height of 96, mouseY = 52 gives 0.5.
    const int yClamped = juce::jlimit(stepArea.getY(), stepArea.getBottom(), mouseY);
    // Only the sequence views call this, so the non-X case is the Y sequence.
    auto& steps = viewMode == xSequenceView ? xSteps : ySteps;
    steps[(size_t) step] = juce::jlimit(0.0f, 1.0f, (float) (r.getBottom() - yClamped) / (float) r.getHeight());
    repaint(r);
}

void EffectBlockComponent::sendSequenceEdited()
{
    // Axis 0 is X and 1 is Y; the menu's axis arguments use the same numbering.
    const int axis = viewMode == xSequenceView ? 0 : 1;
    listeners.call([axis](Listener& l) { l.sequenceEdited(axis); });
}

//==============================================================================
void EffectBlockComponent::mouseDown(const juce::MouseEvent& e)
{
    const auto mods = e.mods;
    // A command-left-click arms a slot drag instead of editing. The drag starts in mouseDrag, and
    // mouseUp clears the flag.
    if (mods.isLeftButtonDown() && mods.isCommandDown())
    {
        slotDragArmed = true;
        return;
    }

    // A plain left click moves the pad cursor in pad view. In a sequence view it does nothing
    // here; steps change on drag and release.
    if (mods.isLeftButtonDown() && ! mods.isCtrlDown() && ! mods.isRightButtonDown())
    {
        if (viewMode == padView)
        {
            setPadPosition(e.getPosition());
            listeners.call(&Listener::padPressed);
        }
        return;
    }

    if (mods.isRightButtonDown() || mods.isCtrlDown())
    {
        // Makes the following drag and release of this press be ignored.
        menuShown = true;
        auto menu = createContextMenu();
        menu.setLookAndFeel(&getLookAndFeel()); // the editor's look, not the global one
        // Shown asynchronously with no callback, since each item carries its own action.
        menu.showMenuAsync(juce::PopupMenu::Options().withStandardItemHeight(18));
    }
}

juce::PopupMenu EffectBlockComponent::createContextMenu()
{
    // The block may be gone by the time an item is picked.
    using Command = void (*)(Listener&);
    // send wraps a listener call into a menu action that only queues it. The SafePointer drops the
    // pick if the block was deleted while the menu was open.
    const auto send = [safeThis = SafePointer<EffectBlockComponent>(this)](Command command) {
        return [safeThis, command] {
            if (safeThis != nullptr)
            {
                safeThis->commands.queue.push_back(command);
                // Listeners are called later from handleAsyncUpdate, not inside the menu's
                // callback.
                safeThis->commands.triggerAsyncUpdate();
            }
        };
    };

    juce::PopupMenu paste;
    paste.addItem("ALL SETTINGS", send([](Listener& l) { l.pasteAllSettings(); }));
    paste.addItem("ALL SEQUENCES", send([](Listener& l) { l.pasteAllSequences(); }));
    paste.addItem("X SEQUENCE", send([](Listener& l) { l.pasteSequence(0); }));
    paste.addItem("Y SEQUENCE", send([](Listener& l) { l.pasteSequence(1); }));

    juce::PopupMenu midi;
    midi.addItem("MAP LAST MOVED CC TO X", send([](Listener& l) { l.mapLastCC(0); }));
    midi.addItem("MAP LAST MOVED CC TO Y", send([](Listener& l) { l.mapLastCC(1); }));
    midi.addItem("CLEAR X CC MAPPING", send([](Listener& l) { l.clearCCMapping(0); }));
    midi.addItem("CLEAR Y CC MAPPING", send([](Listener& l) { l.clearCCMapping(1); }));

    juce::PopupMenu menu;
    menu.addItem("COPY SETTINGS", send([](Listener& l) { l.copySettings(); }));
    menu.addSubMenu("PASTE", paste);
    menu.addSubMenu("MIDI", midi);
    return menu;
}

void EffectBlockComponent::mouseDrag(const juce::MouseEvent& e)
{
    // Once armed, the drag is handed to the enclosing drag container, if there is one, and no pad
    // or step editing happens.
    if (slotDragArmed)
    {
        if (auto* container = juce::DragAndDropContainer::findParentDragContainerFor(this))
        {
            // A transparent image: the frame of the block under the mouse shows where it goes.
            juce::Image nothing(juce::Image::ARGB, 1, 1, true);
            container->startDragging(slotDragDescription, this, juce::ScaledImage(nothing), false);
        }
        return;
    }

    // A drag whose press opened the menu is ignored.
    if (menuShown)
        return;

    if (viewMode == xSequenceView || viewMode == ySequenceView)
    {
        // Only drags that began on the steps draw; one that began elsewhere never does.
        if (! stepArea.contains(e.getMouseDownPosition()))
            return;
        const auto position = e.getPosition();
        if (const int step = stepAt(position.x); step >= 0)
            editStep(step, position.y);
        // Listeners are told on every drag move, even when the mouse is between bars.
        sendSequenceEdited();
        return;
    }

    if (viewMode == padView && e.mods.isLeftButtonDown())
    {
        setPadPosition(e.getPosition());
        listeners.call(&Listener::padDragged);
    }
}

void EffectBlockComponent::mouseUp(const juce::MouseEvent& e)
{
    // The release that ends a slot drag or a menu press only clears both flags.
    if (slotDragArmed || menuShown)
    {
        slotDragArmed = false;
        menuShown = false;
        return;
    }

    const auto position = e.getPosition();
    if (viewMode == xSequenceView || viewMode == ySequenceView)
    {
        // Unlike in mouseDrag, the release position, not the press position, must lie on the
        // steps.
        if (! stepArea.contains(position))
            return;
        if (const int step = stepAt(position.x); step >= 0)
            editStep(step, position.y);
        sendSequenceEdited();
        return;
    }

    if (viewMode == padView && e.mods.isLeftButtonDown())
    {
        setPadPosition(position);
        listeners.call(&Listener::padReleased);
    }
}

//==============================================================================
bool EffectBlockComponent::isInterestedInDragSource(const SourceDetails&)
{
    // Accepts every source; itemDragEnter and the listeners decide what a drop means.
    return true;
}

void EffectBlockComponent::itemDragEnter(const SourceDetails& details)
{
    const auto& description = details.description;
    // An int description is an effect type index, coloured by its group when it is in range; an
    // out-of-range int keeps the previous drag colour.
    if (description.isInt() || description.isInt64())
    {
        const int type = (int) description;
        const auto& effects = effectsUIData->effects;
        if (juce::isPositiveAndBelow(type, (int) effects.size()))
            dragColour = effectsUIData->groupColours[(size_t) effects[(size_t) type].group];
    }
    else if (description.isString() && description.toString() == slotDragDescription)
    {
        // A slot drag takes the colour of its source block.
        if (auto* source = dynamic_cast<EffectBlockComponent*>(details.sourceComponent.get()))
            dragColour = source->blockColour;
    }
    dragOver = true;
    repaint();
}

void EffectBlockComponent::itemDragExit(const SourceDetails&)
{
    dragOver = false;
    repaint();
}

void EffectBlockComponent::itemDropped(const SourceDetails& details)
{
    // The description and source are stored before the listener call, so listeners can read them
    // in itemDropped; the source is kept as a raw pointer.
    droppedDescription = details.description;
    droppedSource = details.sourceComponent.get();
    dragOver = false;
    repaint();
    listeners.call(&Listener::itemDropped);
}

} // namespace Quorvane
