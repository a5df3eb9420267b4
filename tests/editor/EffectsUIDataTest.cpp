/*
 * Checks the shared effects table: its 24 names, the six groups of four, each group's colour and
 * the colour lookup by effect index, exact description wording, and that all SharedResourcePointer
 * holders see one table, which is freed with its last holder.
 */
#include "editor/views/EffectsUIData.h"
#include "gui/Colours.h"

#include <gtest/gtest.h>

using namespace Quorvane;

TEST(EffectsUIData, groupsAndPositions)
{
    juce::SharedResourcePointer<EffectsUIData> data;
    // largestGroupSize matches the four-tile groups checked below.
    ASSERT_EQ(data->effects.size(), 24u);
    EXPECT_EQ(data->largestGroupSize, 4);

    // Each index from 0 to 23 appears exactly once across the six groups.
    const std::vector<std::vector<int>> expected = {
        { 0, 1, 7, 8 }, { 9, 10, 11, 12 }, { 2, 3, 13, 15 }, { 5, 18, 17, 22 }, { 19, 20, 4, 14 }, { 16, 6, 21, 23 },
    };
    EXPECT_EQ(data->groups, expected);

    const char* names[] = { "THRU", "PAN AMP", "PING-PONG", "METALIZER", "RING TRASHER", "CHORE", "DRILLA",
                            "PEAK EQ", "NOTCH EQ", "LPF", "HPF", "BPF", "SCREAMO", "BOT DELAY", "LOFI", "VERB",
                            "PITCHA", "RING", "PHASED", "SATURATE", "FOLD", "TRANSIENT", "VOWEL", "SPECTRE" };
    for (size_t i = 0; i < 24; ++i)
        EXPECT_EQ(data->effects[i].name, names[i]);
}

TEST(EffectsUIData, groupColours)
{
    using P = Quorvane::Palette;
    juce::SharedResourcePointer<EffectsUIData> data;
    const std::vector<juce::Colour> expected = {
        P::purple.withMultipliedBrightness(1.2f), P::teal, P::green.withMultipliedBrightness(0.8f),
        P::yellow.withMultipliedBrightness(0.9f), P::red, P::pink,
    };
    EXPECT_EQ(data->groupColours, expected);
    // Effect 15 sits in group 2, so it takes that group's colour.
    EXPECT_EQ(data->colourOf(15), expected[2]); // VERB
    // Out-of-range indices are expected to clamp to effect 0 or 23, which belong to groups 0 and
    // 5.
    EXPECT_EQ(data->colourOf(-3), expected[0]); // clamped to THRU
    EXPECT_EQ(data->colourOf(99), expected[5]); // clamped to SPECTRE
}

TEST(EffectsUIData, descriptionsKeepTheirWording)
{
    juce::SharedResourcePointer<EffectsUIData> data;
    EXPECT_EQ(data->effects[0].description, "A dummy processor that lets the signal pass through.");
    EXPECT_EQ(data->effects[8].description,
              "A classic single band Equalizer notch filter. This effect attenuates the amplitude at the cutoff "
              "frequency.\n\nX axis : the cutoff frequency of the filter\n Y axis : controls the gain and Q at the "
              "cutoff frequency (lower values attenuate the amplitude)");
    // Only the opening words of this description are checked.
    EXPECT_TRUE(data->effects[13].description.startsWith("A tempo-synced delay with a some pitch-shifting"));
    EXPECT_EQ(data->effects[21].description,
              "This processor keeps only the transients of the input signal.\nThis effect works best on percussive "
              "sounds.\n\nX axis : envelope release time\nY axis : detection sensitivity");
}

TEST(EffectsUIData, holdersShareOneTable)
{
    const EffectsUIData* first = nullptr;
    {
        juce::SharedResourcePointer<EffectsUIData> a;
        juce::SharedResourcePointer<EffectsUIData> b;
        EXPECT_EQ(&a.get(), &b.get());
        // Two live holders share one instance and count two references.
        EXPECT_EQ(a.getReferenceCount(), 2);
        first = &a.get();
    }
    juce::SharedResourcePointer<EffectsUIData> c;
    EXPECT_EQ(c.getReferenceCount(), 1); // the previous table was freed with its last holder
    (void) first;
}
