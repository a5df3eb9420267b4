/*
 * Checks the editor look-and-feel by drawing into blank images and sampling pixels. It covers the
 * installed colour table, where a rotary knob draws its value segment for bipolar and unipolar
 * sliders, the dimming of a disabled knob, which linear slider styles draw, a button's body colour
 * in each state, and an IconButton taking its highlight colour from its parent's look-and-feel.
 * Blended pixels are compared with near rather than exact equality.
 */
#include "gui/Colours.h"
#include "gui/EditorLookAndFeel.h"
#include "gui/IconButton.h"
#include "helpers/GuiTestSupport.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

namespace
{
using Quorvane::Palette;
using Quorvane::EditorLookAndFeel;

using testing_support::near;

// The image starts fully transparent, so any pixel with non-zero alpha was drawn by the code under
// test.
juce::Image blankImage(int w, int h) { return juce::Image(juce::Image::ARGB, w, h, true); }

// A 100-pixel square knob puts the centre at (50, 50), which both ringPixel and the direct pixel
// reads use.
constexpr int knobSize = 100;

/** Draws a knob of range 0..1 at the given value into a fresh image. */
juce::Image drawKnob(EditorLookAndFeel& lf, juce::Slider& slider, double value)
{
    slider.setRange(0.0, 1.0);
    slider.setValue(value, juce::dontSendNotification);
    auto image = blankImage(knobSize, knobSize);
    juce::Graphics g(image);
    const auto params = slider.getRotaryParameters();
    lf.drawRotarySlider(g, 0, 0, knobSize, knobSize, (float) slider.valueToProportionOfLength(value),
                        params.startAngleRadians, params.endAngleRadians, slider);
    return image;
}

/** A point of the range ring outside the body, at the given clock angle. */
juce::Colour ringPixel(const juce::Image& image, float radians)
{
    // With r = 48, the sampled radius is 46.75. Angles run clockwise from twelve o'clock, so sine
    // gives x and minus cosine gives y, since image y grows downward. Nine o'clock (1.5π)
    // therefore reads near pixel (3, 50).
    const float r = 0.5f * knobSize - 2.0f;
    const float rr = r - 1.25f; // the pixel between the body (r - 2) and the ring's edge
    return image.getPixelAt((int) std::floor(50.0f + rr * std::sin(radians)),
                            (int) std::floor(50.0f - rr * std::cos(radians)));
}
} // namespace

TEST(EditorLookAndFeel, colourTable)
{
    EditorLookAndFeel lf;
    EXPECT_EQ(lf.findColour(juce::ComboBox::backgroundColourId), juce::Colour(0xff2d2d2d));
    EXPECT_EQ(lf.findColour(juce::TextButton::buttonColourId), juce::Colour(0xff2d2d2d));
    EXPECT_EQ(lf.findColour(juce::PopupMenu::backgroundColourId), juce::Colour(0xff111111));
    EXPECT_EQ(lf.findColour(juce::TextButton::textColourOnId), Palette::blue);
    EXPECT_EQ(lf.findColour(juce::Slider::backgroundColourId), Palette::mediumGrey);
}

TEST(EditorLookAndFeel, rotaryKnobValueSegment)
{
    EditorLookAndFeel lf;
    const auto back = Palette::mediumGrey;
    const auto ring = back.brighter(0.1f);
    EXPECT_EQ(ring, juce::Colour(0xff464646));
    // The value segment is blue at alpha 204, blended over the ring colour.
    const auto value = ring.overlaidWith(Palette::blue.withAlpha((juce::uint8) 204));
    // JUCE's default rotary span runs from 1.2π to 2.8π, so nine and three o'clock are written as
    // 1.5π and 2.5π to lie inside it.
    const float nineOClock = 1.5f * juce::MathConstants<float>::pi;
    const float threeOClock = 2.5f * juce::MathConstants<float>::pi;

    struct Case
    {
        bool bipolar;
        double value;
        bool leftFilled, rightFilled;
    };
    const Case cases[] = {
        { true, 0.5, false, false },  // the middle of a bipolar knob draws no value
        { true, 0.0, true, false },   // below the middle: from the value up to twelve o'clock
        { true, 1.0, false, true },   // above: from twelve o'clock to the value
        { false, 0.5, true, false },  // unipolar: from the start of the range
        { false, 0.0, false, false },
        { false, 1.0, true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.bipolar ? "bipolar " : "unipolar ") + juce::String(c.value));
        juce::Slider slider;
        if (c.bipolar)
            slider.getProperties().set("bipolar", true);
        slider.setLookAndFeel(&lf);
        const auto image = drawKnob(lf, slider, c.value);
        // One sample either side of twelve o'clock is enough to tell which side the segment covers
        // in each case.
        EXPECT_TRUE(near(ringPixel(image, nineOClock), c.leftFilled ? value : ring));
        EXPECT_TRUE(near(ringPixel(image, threeOClock), c.rightFilled ? value : ring));
        slider.setLookAndFeel(nullptr);
    }
}

TEST(EditorLookAndFeel, disabledKnobIsDimmed)
{
    EditorLookAndFeel lf;
    const auto fill = Palette::blue;
    const auto ring = Palette::mediumGrey.brighter(0.1f);
    const auto cap = Palette::mediumGrey.darker(0.1f);
    EXPECT_EQ(cap, juce::Colour(0xff2f2f2f));

    for (bool enabled : { true, false })
    {
        SCOPED_TRACE(enabled ? "enabled" : "disabled");
        juce::Slider slider;
        slider.setLookAndFeel(&lf);
        slider.setEnabled(enabled);
        const auto image = drawKnob(lf, slider, 0.5); // pointer at twelve o'clock
        // Disabled drawing halves both alphas: 204 becomes 102 and 255 becomes 128.
        const int segmentAlpha = enabled ? 204 : 102;
        const int pointerAlpha = enabled ? 255 : 128;
        EXPECT_TRUE(near(ringPixel(image, 1.5f * juce::MathConstants<float>::pi),
                         ring.overlaidWith(fill.withAlpha((juce::uint8) segmentAlpha))));
        // At value 0.5 the pointer points straight up, so 23 pixels above the centre lies on it.
        EXPECT_TRUE(near(image.getPixelAt(50, 50 - 23), cap.overlaidWith(fill.withAlpha((juce::uint8) pointerAlpha))));
        EXPECT_TRUE(near(image.getPixelAt(50, 50), cap)); // centre of the cap, no pointer
        slider.setLookAndFeel(nullptr);
    }
}

TEST(EditorLookAndFeel, linearSliderStyles)
{
    EditorLookAndFeel lf;
    using S = juce::Slider;
    // Only LinearHorizontal is expected to draw; the vertical, two- and three-value and inc/dec
    // styles must leave the image empty.
    for (auto style : { S::LinearVertical, S::TwoValueVertical, S::ThreeValueVertical, S::IncDecButtons, S::LinearHorizontal })
    {
        SCOPED_TRACE((int) style);
        juce::Slider slider(style, S::NoTextBox);
        auto image = blankImage(100, 20);
        {
            juce::Graphics g(image);
            // Slider position 30 in a 0 to 100 span; the test only looks at whether anything was
            // drawn.
            lf.drawLinearSlider(g, 0, 0, 100, 20, 30.0f, 0.0f, 100.0f, style, slider);
        }
        bool drewSomething = false;
        for (int y = 0; y < 20 && !drewSomething; ++y)
            for (int x = 0; x < 100 && !drewSomething; ++x)
                drewSomething = image.getPixelAt(x, y).getAlpha() != 0;
        EXPECT_EQ(drewSomething, style == S::LinearHorizontal);
    }
}

TEST(EditorLookAndFeel, buttonBackgroundStates)
{
    EditorLookAndFeel lf;
    const auto colour = juce::Colour(0xff808080);

    struct Case
    {
        const char* name;
        bool enabled, highlighted, down;
        juce::Colour body;
    };
    // Hovering leaves the body unchanged, pressing darkens it by 0.4, and disabling halves its
    // alpha.
    const Case cases[] = {
        { "normal", true, false, false, colour },
        { "hovered", true, true, false, colour },
        { "pressed", true, false, true, colour.darker(0.4f) },
        { "disabled", false, false, false, colour.withMultipliedAlpha(0.5f) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        juce::TextButton button;
        button.setBounds(0, 0, 40, 20);
        button.setEnabled(c.enabled);
        auto image = blankImage(40, 20);
        {
            juce::Graphics g(image);
            lf.drawButtonBackground(g, button, colour, c.highlighted, c.down);
        }
        // The body covers the black shadow except along the bottom edge.
        EXPECT_TRUE(near(image.getPixelAt(20, 10), juce::Colours::black.overlaidWith(c.body)));
        // The bottom row shows only the shadow, which is black at half alpha.
        EXPECT_TRUE(near(image.getPixelAt(20, 19), juce::Colour(0x80000000)));
    }
}

// The button's pressed image uses the look-and-feel's blue, while its normal image stays white.
TEST(IconButton, highlightFollowsLookAndFeel)
{
    EditorLookAndFeel lf;
    juce::Component parent;
    auto button = Quorvane::IconButton::fromSvg(BinaryData::left_icon_svg, BinaryData::left_icon_svgSize);
    parent.addAndMakeVisible(*button);
    parent.setLookAndFeel(&lf);
    EXPECT_EQ(button->getHighlightColour(), Palette::blue);

    // Returns the first most opaque pixel of the drawn icon, which reflects its solid fill rather
    // than an anti-aliased edge.
    auto strongestPixel = [](const juce::Drawable* drawable) {
        auto image = blankImage(24, 24);
        {
            juce::Graphics g(image);
            drawable->drawWithin(g, { 0.0f, 0.0f, 24.0f, 24.0f }, juce::RectanglePlacement::centred, 1.0f);
        }
        juce::Colour best;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x)
                if (image.getPixelAt(x, y).getAlpha() > best.getAlpha())
                    best = image.getPixelAt(x, y);
        return best;
    };
    EXPECT_TRUE(near(strongestPixel(button->getNormalImage()), juce::Colours::white));
    EXPECT_TRUE(near(strongestPixel(button->getDownImage()), Palette::blue));

    parent.setLookAndFeel(nullptr);
}
