#pragma once

#include "editor/views/EffectsUIData.h"
#include "gui/Colours.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace Quorvane
{

/** The square view of one effect block: an XY pad and one step editor per axis.

    It never touches parameters. Gestures, drops and menu commands are reported to its
    Listener; the chain controller reads the fields below after an event
    and writes the display state (view mode, colour, steps, played step) back on its timer. */
class EffectBlockComponent : public juce::Component,
                             public juce::DragAndDropTarget
{
public:
    /** The rate and length knobs with their labels, the direction and "RND" buttons of one
        sequencer. The components are children of the block. */
    struct SequencerControls
    {
        std::vector<std::unique_ptr<juce::Label>> valueLabels; // [0] rate, [1] length
        std::vector<std::unique_ptr<juce::Label>> nameLabels;  // "RATE", "LENGTH"
        std::vector<std::unique_ptr<juce::Slider>> knobs;      // [0] rate, [1] length
        juce::TextButton directionButton;
        juce::TextButton randomButton { "RND" };

        void setVisible(bool shouldBeVisible);
    };

    /** Every event the block reports, one method each. Pointer, step and drop events arrive
        before the mouse handler returns; menu commands arrive later, through the message
        queue (see deliverPendingCommands). Axis 0 is X, 1 is Y. */
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void padPressed() = 0;
        virtual void padDragged() = 0;
        virtual void padReleased() = 0;
        /** droppedDescription and droppedSource hold what was dropped. */
        virtual void itemDropped() = 0;
        virtual void sequenceEdited(int axis) = 0;
        virtual void mapLastCC(int axis) = 0;
        virtual void clearCCMapping(int axis) = 0;
        virtual void copySettings() = 0;
        virtual void pasteAllSettings() = 0;
        virtual void pasteAllSequences() = 0;
        virtual void pasteSequence(int axis) = 0;
    };

    void addListener(Listener* listener) { listeners.add(listener); }
    void removeListener(Listener* listener) { listeners.remove(listener); }

    /** Hands the menu commands picked so far to the listeners now rather than from the
        message queue. */
    void deliverPendingCommands() { commands.handleUpdateNowIfNeeded(); }

    /** What the square shows: the XY pad or the step editor of one axis. Stored as an int
        (view modes are part of the saved state). */
    enum ViewMode
    {
        padView = 0,
        xSequenceView = 1,
        ySequenceView = 2,
        numViewModes
    };

    static constexpr int numSteps = 16;
    static const juce::String slotDragDescription;

    EffectBlockComponent();
    ~EffectBlockComponent() override;

    void paint(juce::Graphics&) override;
    void resized() override;
    void mouseDown(const juce::MouseEvent&) override;
    void mouseDrag(const juce::MouseEvent&) override;
    void mouseUp(const juce::MouseEvent&) override;

    bool isInterestedInDragSource(const SourceDetails&) override;
    void itemDragEnter(const SourceDetails&) override;
    void itemDragExit(const SourceDetails&) override;
    void itemDropped(const SourceDetails&) override;

    /** The context menu shown by a right-click or control-click. */
    juce::PopupMenu createContextMenu();

    SequencerControls& controlsFor(int axis) { return axis == 0 ? xSequencerControls : ySequencerControls; }
    std::vector<float>& stepsFor(int axis) { return axis == 0 ? xSteps : ySteps; }

    juce::Rectangle<int> getPadBounds() const { return padBounds; }
    juce::Rectangle<float> getXYArea() const { return xyArea; }
    juce::Rectangle<int> getStepArea() const { return stepArea; }
    juce::Rectangle<int> getStepBounds(int step) const { return stepBounds[(size_t) step]; }
    juce::Rectangle<int> getLeftControlsArea() const { return leftControlsArea; }
    juce::Rectangle<int> getRightControlsArea() const { return rightControlsArea; }
    bool isDragOver() const { return dragOver; }
    juce::Colour getDragColour() const { return dragColour; }
    bool isSlotDragArmed() const { return slotDragArmed; }
    bool isMenuShown() const { return menuShown; }

    // Display state, written by the chain controller, which repaints the block when it changes.
    int viewMode = padView;
    juce::Colour blockColour { juce::Colours::white };
    std::vector<float> xSteps = std::vector<float>(numSteps, 0.0f);
    std::vector<float> ySteps = std::vector<float>(numSteps, 0.0f);
    SequencerControls xSequencerControls;
    SequencerControls ySequencerControls;
    int xPosition = 0;
    int yPosition = 0;
    bool xActive = false;
    bool yActive = false;
    int xStepCount = numSteps;
    int yStepCount = numSteps;

    // Gesture results, read by the chain controller after an event.
    float x = 0.0f; // 0 left, 1 right
    float y = 0.0f; // 0 bottom, 1 top
    juce::var droppedDescription;
    juce::Component::SafePointer<juce::Component> droppedSource;

private:
    void paintPad(juce::Graphics&);
    void paintSequence(juce::Graphics&, bool active, const std::vector<float>& steps, int stepCount,
                       int currentStep);
    void setPadPosition(juce::Point<int> mouse);
    /** Index of the first step whose horizontal span holds x (ends inclusive), or -1. */
    int stepAt(int mouseX) const;
    void editStep(int step, int mouseY);
    void sendSequenceEdited();

    /** Menu commands waiting for the message queue. */
    struct PendingCommands : juce::AsyncUpdater
    {
        explicit PendingCommands(EffectBlockComponent& b) : block(b) {}
        ~PendingCommands() override { cancelPendingUpdate(); }
        void handleAsyncUpdate() override;
        EffectBlockComponent& block;
        std::vector<void (*)(Listener&)> queue;
    };

    juce::ListenerList<Listener> listeners;
    PendingCommands commands { *this };

    juce::SharedResourcePointer<ColourScheme> colourScheme;
    const float cursorRadius = 6.0f;
    const float innerMargin = 2.0f;
    juce::Rectangle<int> padBounds;
    juce::Rectangle<float> xyArea;
    juce::Rectangle<int> stepArea;
    std::vector<juce::Rectangle<int>> stepBounds = std::vector<juce::Rectangle<int>>(numSteps);

    bool slotDragArmed = false;
    bool menuShown = false;
    bool dragOver = false;
    juce::Colour dragColour;
    juce::SharedResourcePointer<EffectsUIData> effectsUIData;

    juce::Rectangle<int> leftControlsArea;
    juce::Rectangle<int> rightControlsArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(EffectBlockComponent)
};

} // namespace Quorvane
