#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Quorvane
{

/** A font of the given height in the look and feel's default sans-serif typeface. JUCE finds
    the typeface of a font made from a height alone through the global default look and feel,
    which an editor leaves alone (two instances would take it from each other); so fonts are
    made through the look and feel of the component that draws them. */
juce::Font sansSerifFont(juce::LookAndFeel&, float height);

//==============================================================================
/** Flat dark look: buttons with a one-pixel shadow, pie-style knobs, thin linear sliders.
    Sliders and knobs read the component property "bipolar" (1 = value drawn from the middle). */
class EditorLookAndFeel : public juce::LookAndFeel_V4
{
public:
    EditorLookAndFeel();

    /** Used for the increment and decrement buttons of sliders: invisible but clickable. */
    class TransparentButton : public juce::TextButton
    {
    public:
        void paint(juce::Graphics&) override {}
    };

    void drawButtonBackground(juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                              bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont(juce::TextButton&, int buttonHeight) override;
    void drawBubble(juce::Graphics&, juce::BubbleComponent&, const juce::Point<float>& tip,
                    const juce::Rectangle<float>& body) override;
    juce::Font getPopupMenuFont() override;
    void drawComboBox(juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                      int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont(juce::ComboBox&) override;
    void drawLinearSlider(juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                          float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    void drawRotarySlider(juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                          float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
    juce::Button* createSliderButton(juce::Slider&, bool isIncrement) override;
    juce::Label* createSliderTextBox(juce::Slider&) override;
    juce::Font getSliderPopupFont(juce::Slider&) override;
    juce::Slider::SliderLayout getSliderLayout(juce::Slider&) override;
    void drawTooltip(juce::Graphics&, const juce::String& text, int width, int height) override;
    /** The label's font, in this look's typeface when the label names none. */
    juce::Font getLabelFont(juce::Label&) override;

private:
    juce::Font standardFont();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(EditorLookAndFeel)
};

} // namespace Quorvane
