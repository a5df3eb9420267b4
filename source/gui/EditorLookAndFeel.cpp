/*
 * Draws the editor's flat dark look on top of LookAndFeel_V4: the constructor sets default
 * colours, and the draw overrides paint buttons, combo boxes, bubbles, tooltips and linear and
 * rotary sliders, most of them with a black copy one pixel lower as a shadow. Fonts come from
 * sansSerifFont through this look and feel, mostly at height 12 via standardFont. Sliders whose
 * "bipolar" component property is 1 draw their value from the middle, and increment and decrement
 * buttons are invisible and lie over the text box.
 */
#include "gui/EditorLookAndFeel.h"

#include "gui/Colours.h"

namespace Quorvane
{

namespace
{
    const juce::Identifier bipolarProperty { "bipolar" };

    // A missing property reads as 0, so a slider is drawn unipolar unless the property is set to
    // 1.
    int bipolarFlag(juce::Component& c) { return (int) c.getProperties().getWithDefault(bipolarProperty, 0); }

} // namespace

juce::Font sansSerifFont(juce::LookAndFeel& lookAndFeel, float height)
{
    // The typeface is asked of the given look and feel rather than the global one, then the height
    // is applied again to the font built from it.
    return juce::Font(lookAndFeel.getTypefaceForFont(juce::Font(height))).withHeight(height);
}

juce::Font EditorLookAndFeel::standardFont() { return sansSerifFont(*this, 12.0f); }

juce::Font EditorLookAndFeel::getLabelFont(juce::Label& label)
{
    const auto font = label.getFont();
    // A label that names its own typeface keeps its font; only labels on the default sans-serif
    // name get this look's typeface at the same height.
    if (font.getTypefaceName() != juce::Font::getDefaultSansSerifFontName())
        return font;
    return sansSerifFont(*this, font.getHeight());
}

EditorLookAndFeel::EditorLookAndFeel()
{
    using P = Palette;
    const auto black = juce::Colours::black;

    // These are defaults for components using this look; a colour set on a component itself takes
    // precedence.
    setColour(juce::Slider::rotarySliderFillColourId, P::blue);
    setColour(juce::Slider::textBoxTextColourId, P::blue);
    setColour(juce::TextButton::textColourOnId, P::blue);
    setColour(juce::ResizableWindow::backgroundColourId, P::darkGrey);
    setColour(juce::Slider::backgroundColourId, P::mediumGrey);
    setColour(juce::BubbleComponent::backgroundColourId, black);
    setColour(juce::BubbleComponent::outlineColourId, P::mediumGrey);
    setColour(juce::TooltipWindow::textColourId, juce::Colours::white);
    setColour(juce::TooltipWindow::backgroundColourId, black);
    setColour(juce::TooltipWindow::outlineColourId, P::mediumGrey);
    setColour(juce::Slider::textBoxBackgroundColourId, black);
    setColour(juce::Slider::textBoxOutlineColourId, P::mediumGrey);
    setColour(juce::ComboBox::backgroundColourId, P::darkGrey.brighter(0.1f));
    setColour(juce::PopupMenu::backgroundColourId, P::darkGrey.darker(0.4f));
    setColour(juce::PopupMenu::highlightedBackgroundColourId, P::mediumGrey);
    setColour(juce::TextButton::buttonColourId, P::darkGrey.brighter(0.1f));
    setColour(juce::TextButton::buttonOnColourId, black);
    setColour(juce::TextButton::textColourOffId, juce::Colours::white);
}

void EditorLookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                         bool, bool shouldDrawButtonAsDown)
{
    const auto w = (float) juce::jmax(button.getWidth() - 1, 0);
    const auto tallness = juce::jmax(button.getHeight() - 1, 0);
    // w and h stay a pixel short so the shadow drawn one pixel lower fits; h loses a further pixel
    // unless the height is 1 or less. A 24 x 20 button gives w = 23, h = 18, shadow from y 1.5 to
    // 19.5.
    const auto h = (float) (tallness - juce::jmin(tallness, 1));
    constexpr float corner = 4.0f;

    // The body sits one pixel above its shadow, leaving a dark line along the bottom.
    g.setColour(juce::Colours::black);
    g.fillRoundedRectangle(0.5f, 1.5f, w, h, corner);

    // Pressed buttons darken by 0.4 and disabled ones draw at half opacity; the shadow stays
    // opaque either way.
    auto body = shouldDrawButtonAsDown ? backgroundColour.darker(0.4f) : backgroundColour;
    body = body.withMultipliedAlpha(button.isEnabled() ? 1.0f : 0.5f);
    g.setColour(body);

    const bool left = button.isConnectedOnLeft(), right = button.isConnectedOnRight();
    const bool top = button.isConnectedOnTop(), bottom = button.isConnectedOnBottom();

    // A button joined to no neighbour gets four rounded corners.
    if (!(left || right || top || bottom))
    {
        g.fillRoundedRectangle(0.5f, 0.5f, w, h, corner);
        return;
    }

    juce::Path path;
    // A corner stays round only when neither side meeting there is connected, so grouped buttons
    // join with square edges; connected on the left only leaves the top-right and bottom-right
    // corners round.
    path.addRoundedRectangle(0.5f, 0.5f, w, h, corner, corner, !(left || top), !(right || top), !(left || bottom),
                             !(right || bottom));
    g.fillPath(path);
}

juce::Font EditorLookAndFeel::getTextButtonFont(juce::TextButton&, int) { return standardFont(); }

void EditorLookAndFeel::drawBubble(juce::Graphics& g, juce::BubbleComponent& bubble, const juce::Point<float>&,
                               const juce::Rectangle<float>& body)
{
    // The outline colour fills the whole body and the background is drawn one pixel inside it,
    // giving a one-pixel border; the tip is ignored, so no pointer is drawn.
    g.setColour(bubble.findColour(juce::BubbleComponent::outlineColourId));
    g.fillRoundedRectangle(body, 2.0f);
    g.setColour(bubble.findColour(juce::BubbleComponent::backgroundColourId));
    g.fillRoundedRectangle(body.reduced(1.0f), 2.0f);
}

juce::Font EditorLookAndFeel::getPopupMenuFont() { return standardFont(); }

void EditorLookAndFeel::drawComboBox(juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                 juce::ComboBox& box)
{
    // Inside a ChoicePropertyComponent the box gets square corners; elsewhere a radius of 3.
    const float corner = box.findParentComponentOfClass<juce::ChoicePropertyComponent>() != nullptr ? 0.0f : 3.0f;
    // One pixel shorter than the box so the black copy one pixel lower shows as a line under it.
    const auto bodyHeight = (float) juce::jmax(height - 1, 0);

    g.setColour(juce::Colours::black);
    g.fillRoundedRectangle(0.0f, 1.0f, (float) width, bodyHeight, corner);
    g.setColour(box.findColour(juce::ComboBox::backgroundColourId));
    g.fillRoundedRectangle(0.0f, 0.0f, (float) width, bodyHeight, corner);

    // A V arrow 8 pixels wide with its tip 13 pixels from the right edge, centred on the integer
    // half of the height.
    const auto mid = (float) (height / 2);
    juce::Path arrow;
    arrow.startNewSubPath((float) width - 17.0f, mid - 2.0f);
    arrow.lineTo((float) width - 13.0f, mid + 3.0f);
    arrow.lineTo((float) width - 9.0f, mid - 2.0f);
    // The arrow dims to 0.2 alpha while the box is disabled.
    g.setColour(box.findColour(juce::ComboBox::arrowColourId).withAlpha(box.isEnabled() ? 0.9f : 0.2f));
    g.strokePath(arrow, juce::PathStrokeType(1.0f));
}

juce::Font EditorLookAndFeel::getComboBoxFont(juce::ComboBox&) { return standardFont(); }

void EditorLookAndFeel::drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float,
                                     float, juce::Slider::SliderStyle style, juce::Slider& slider)
{
    using S = juce::Slider;
    // Only horizontal styles are drawn; any other style gets nothing here.
    if (style != S::LinearHorizontal && style != S::LinearBar && style != S::TwoValueHorizontal
        && style != S::ThreeValueHorizontal)
        return;

    const bool bipolar = bipolarFlag(slider) == 1;
    const auto thumb = slider.findColour(S::thumbColourId);

    g.setColour(juce::Colours::black);
    // A 4-pixel black track across the full width, centred vertically: height 20 at y 0 covers
    // rows 8 to 11.
    g.fillRect(x, y + (height - 4) / 2, width, 4);

    if (bipolar)
    {
        g.setColour(thumb.withAlpha((juce::uint8) 0x99));
        // Bipolar sliders mark their centre with a 4 x 2 tick inside the track.
        g.fillRect(x + (width - 4) / 2, y + (height - 4) / 2 + 1, 4, 2);
    }

    g.setColour(juce::Colours::black.withAlpha((juce::uint8) 0xcc));
    // The 4-pixel thumb is centred on sliderPos: a dark full-height strip behind it, then the
    // thumb colour from half a pixel down, two pixels shorter.
    g.fillRect(juce::Rectangle<float>(sliderPos - 2.0f, (float) y, 4.0f, (float) height));
    g.setColour(thumb);
    g.fillRect(juce::Rectangle<float>(sliderPos - 2.0f, (float) y + 0.5f, 4.0f, (float) juce::jmax(height - 2, 0)));
}

void EditorLookAndFeel::drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height,
                                     float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                                     juce::Slider& slider)
{
    const bool bipolar = bipolarFlag(slider) == 1;
    const float cx = (float) x + 0.5f * (float) width;
    const float cy = (float) y + 0.5f * (float) height;
    // The radius leaves a 2-pixel margin on the shorter side: a 40 x 30 knob gets r = 13 and a
    // 26-pixel square centred in its bounds.
    const float r = juce::jmin(0.5f * (float) width, 0.5f * (float) height) - 2.0f;
    const juce::Rectangle<float> square(cx - r, cy - r, 2.0f * r, 2.0f * r);
    // Position maps linearly to angle; 0.5 lands halfway between the start and end angles.
    const float angle = rotaryStartAngle + sliderPosProportional * (rotaryEndAngle - rotaryStartAngle);

    const auto back = slider.findColour(juce::Slider::backgroundColourId);
    const auto fill = slider.findColour(juce::Slider::rotarySliderFillColourId);
    const int baseAlpha = slider.isEnabled() ? 255 : 128;

    juce::Path ring;
    // The whole range is drawn first as a slightly brighter pie, which the value pie partly
    // covers.
    ring.addPieSegment(square, rotaryStartAngle, rotaryEndAngle, 0.0f);
    g.setColour(back.brighter(0.1f));
    g.fillPath(ring);

    // Bipolar knobs grow from twelve o'clock (2 pi, the middle of a symmetric rotary range).
    constexpr float top = juce::MathConstants<float>::twoPi;
    // Unipolar knobs fill from the start angle to the value; bipolar ones fill between the value
    // and the top, swapping ends below the middle so the segment runs from the lower angle to the
    // higher.
    float from = rotaryStartAngle, to = angle;
    if (bipolar)
    {
        const bool belowMiddle = slider.valueToProportionOfLength(slider.getValue()) < 0.5;
        from = belowMiddle ? angle : top;
        to = belowMiddle ? top : angle;
    }
    juce::Path value;
    value.addPieSegment(square, from, to, 0.0f);
    // The value pie uses 80% of the base alpha: 204 when enabled, 102 (from 102.4) when disabled.
    g.setColour(fill.withAlpha((juce::uint8) juce::jmin(255, juce::roundToInt((float) baseAlpha * 0.8f))));
    g.fillPath(value);

    // The body is 4 pixels smaller than the square and offset by 2, leaving a 2-pixel rim of the
    // pies visible around it.
    const float bodySize = juce::jmax(2.0f * r - 4.0f, 0.0f);
    g.setColour(back.darker(0.3f));
    g.fillEllipse(cx - r + 2.0f, cy - r + 2.0f, bodySize, bodySize);

    // A cap inset by 0.2 r over a black copy; the cap is 2 pixels smaller and sits one pixel above
    // the copy's centre, so a dark edge shows mainly below. For r = 13, d = 2.6 and s = 20.8.
    const float d = 0.2f * r;
    const float s = juce::jmax(2.0f * r - 2.0f * d, 0.0f);
    g.setColour(juce::Colours::black);
    g.fillEllipse(cx - r + d, cy - r + d + 1.0f, s, s);
    const float capSize = juce::jmax(s - 2.0f, 0.0f);
    g.setColour(back.darker(0.1f));
    g.fillEllipse(cx - r + d + 1.0f, cy - r + d + 1.0f, capSize, capSize);

    juce::Path pointer;
    // The pointer is built pointing straight up, from 0.3 r to 0.64 r off the centre and 0.08 r
    // thick, then rotated by the value angle about the origin and moved to the knob centre.
    pointer.addLineSegment(juce::Line<float>(0.0f, -0.3f * r, 0.0f, -0.64f * r), 0.04f * 2.0f * r);
    pointer.applyTransform(juce::AffineTransform::rotation(angle).translated(cx, cy));
    g.setColour(fill.withAlpha((juce::uint8) baseAlpha));
    g.fillPath(pointer);
}

// Painting nothing keeps these buttons clickable while invisible over the text box.
juce::Button* EditorLookAndFeel::createSliderButton(juce::Slider&, bool) { return new TransparentButton(); }

juce::Label* EditorLookAndFeel::createSliderTextBox(juce::Slider& slider)
{
    // V4's text box is kept as is except for its font.
    auto* label = juce::LookAndFeel_V4::createSliderTextBox(slider);
    label->setFont(standardFont());
    return label;
}

juce::Font EditorLookAndFeel::getSliderPopupFont(juce::Slider&) { return standardFont(); }

juce::Slider::SliderLayout EditorLookAndFeel::getSliderLayout(juce::Slider& slider)
{
    // Only IncDecButtons sliders get the custom layout; every other style uses LookAndFeel_V2's
    // layout unchanged.
    if (slider.getSliderStyle() != juce::Slider::IncDecButtons)
        return juce::LookAndFeel_V2::getSliderLayout(slider);

    // The text box fills the slider; the invisible buttons lie over it.
    juce::Slider::SliderLayout layout;
    layout.sliderBounds = slider.getLocalBounds();
    layout.textBoxBounds = slider.getLocalBounds();
    return layout;
}

void EditorLookAndFeel::drawTooltip(juce::Graphics& g, const juce::String& text, int width, int height)
{
    // The body is filled first, then the outline is stroked half a pixel in so its 1-pixel line
    // lands on whole pixels.
    g.setColour(findColour(juce::TooltipWindow::backgroundColourId));
    g.fillRoundedRectangle(0.0f, 0.0f, (float) width, (float) height, 5.0f);
    g.setColour(findColour(juce::TooltipWindow::outlineColourId));
    g.drawRoundedRectangle(0.5f, 0.5f, (float) juce::jmax(width - 1, 0), (float) juce::jmax(height - 1, 0), 5.0f,
                           1.0f);

    juce::AttributedString s;
    s.setJustification(juce::Justification::centredLeft);
    s.setWordWrap(juce::AttributedString::byWord);
    s.append(text, standardFont(), findColour(juce::TooltipWindow::textColourId));

    juce::TextLayout layout;
    // Lines wrap for a 400-pixel width whatever the tooltip's size, with balanced lengths; the
    // text starts 10 pixels from the left edge.
    layout.createLayoutWithBalancedLineLengths(s, 400.0f);
    layout.draw(g, juce::Rectangle<float>(10.0f, 0.0f, (float) (width - 10), (float) height));
}

} // namespace Quorvane
