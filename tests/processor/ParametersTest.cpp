/*
 * Pins the processor's public face: the order, IDs, display names, defaults and ranges of its 75
 * parameters, the text each shows for a value, which bus layouts it accepts, and its name, MIDI
 * flags, tail and program. The parameters come as six slots of twelve per-slot controls followed
 * by three global ones at indices 72 to 74.
 */
#include "helpers/TestSupport.h"

#include <gtest/gtest.h>

namespace
{

TEST(Parameters, LayoutOrderNamesAndDefaults)
{
    Quorvane::PluginProcessor processor;
    const auto& params = processor.getParameters();
    // 75 = 6 slots × 12 per-slot parameters + 3 globals.
    ASSERT_EQ(params.size(), 75);

    const char* prefixes[] = { "x_ctl_", "y_ctl_", "fx_type_ctl_", "bypass_", "x_seq_active_", "x_seq_divisions_",
                               "x_seq_steps_", "x_seq_direction_", "y_seq_active_", "y_seq_divisions_",
                               "y_seq_steps_", "y_seq_direction_" };
    const char* names[] = { "X", "Y", "Type", "Bypass", "X Seq Active", "X Seq Rate", "X Seq Steps",
                            "X Seq Direction", "Y Seq Active", "Y Seq Rate", "Y Seq Steps", "Y Seq Direction" };
    // Lines up with prefixes by index: the two rate parameters and the two step counts default to
    // 16, and all the others to 0.
    const float defaults[] = { 0, 0, 0, 0, 0, 16, 16, 0, 0, 16, 16, 0 };

    for (int n = 0; n < 6; ++n)
    {
        for (int k = 0; k < 12; ++k)
        {
            // Index 12 * n + k: slot 2's "x_seq_steps_" (k = 6) is at 30, with ID "x_seq_steps_2"
            // and name "FX 3 X Seq Steps". IDs count from 0, names from 1.
            auto* p = dynamic_cast<juce::AudioParameterFloat*>(params[12 * n + k]);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->getParameterID(), juce::String(prefixes[k]) + juce::String(n));
            EXPECT_EQ(p->getName(100), "FX " + juce::String(n + 1) + " " + names[k]);
            EXPECT_FLOAT_EQ(p->get(), defaults[k]);
            EXPECT_EQ(p->getVersionHint(), 1);
        }
    }

    struct Global { const char* id; const char* name; float lo, hi, def; const char* label; };
    const Global globals[] = { { "Input_Amp", "Input Amp", -70, 6, 0, "dB" },
                               { "Output_Amp", "Output Amp", -70, 6, 0, "dB" },
                               { "Dry_Wet", "Dry/Wet", 0, 100, 100, "%" } };
    for (int g = 0; g < 3; ++g)
    {
        // The globals follow the 72 slot parameters in the order Input_Amp, Output_Amp, Dry_Wet.
        auto* p = dynamic_cast<juce::AudioParameterFloat*>(params[72 + g]);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->getParameterID(), globals[g].id);
        EXPECT_EQ(p->getName(100), globals[g].name);
        EXPECT_FLOAT_EQ(p->range.start, globals[g].lo);
        EXPECT_FLOAT_EQ(p->range.end, globals[g].hi);
        EXPECT_FLOAT_EQ(p->get(), globals[g].def);
        EXPECT_EQ(p->getLabel(), globals[g].label);
    }
    // Skew and step interval are read from the parameter tree's ranges, since the float parameters
    // above were checked only for their ends.
    EXPECT_FLOAT_EQ(processor.parameters.getParameterRange("Input_Amp").skew, 1.5f);
    EXPECT_FLOAT_EQ(processor.parameters.getParameterRange("Dry_Wet").interval, 0.1f);
}

TEST(Parameters, ValueTexts)
{
    Quorvane::PluginProcessor processor;
    struct Case { const char* id; float value; int maxLength; const char* text; };
    const Case cases[] = {
        { "Input_Amp", -70.0f, 100, "-INF dB" },
        { "Input_Amp", -69.999f, 100, "-70.00 dB" },
        { "Input_Amp", 6.0f, 100, "+6.00 dB" },
        { "Output_Amp", 0.0f, 100, "+0.00 dB" },
        { "Output_Amp", -6.5f, 100, "-6.50 dB" },
        { "Dry_Wet", 100.0f, 100, "100.00 %" },
        { "x_seq_divisions_0", 4.0f, 100, "1/4" },
        { "y_seq_divisions_5", 16.0f, 1, "1/16" },
        { "x_seq_direction_0", 0.0f, 100, "-->" },
        { "x_seq_direction_0", 1.0f, 100, "<--" },
        { "x_seq_direction_0", 2.0f, 100, "???" },
        { "bypass_0", 1.0f, 100, "ON" },
        { "bypass_0", 0.0f, 100, "OFF" },
        { "x_seq_active_3", 1.0f, 100, "ON" },
        { "fx_type_ctl_0", 12.0f, 2, "1" },
        { "fx_type_ctl_0", 12.0f, 1, "" },
        { "fx_type_ctl_0", 12.0f, 100, "12" },
        { "x_seq_steps_2", 7.0f, 100, "7" },
        { "x_ctl_0", 0.5f, 100, "0.500" },
    };
    for (const auto& c : cases)
    {
        auto* p = processor.parameters.getParameter(c.id);
        ASSERT_NE(p, nullptr) << c.id;
        // getText takes a normalised value, so each plain value is converted into 0..1 with that
        // parameter's range first.
        EXPECT_EQ(p->getText(p->convertTo0to1(c.value), c.maxLength), c.text) << c.id << " " << c.value;
    }
}

TEST(Parameters, BusLayouts)
{
    Quorvane::PluginProcessor processor;
    using Set = juce::AudioChannelSet;
    struct Case { Set in, out; bool accepted; };
    // Only stereo in and stereo out is accepted; mono, surround and a disabled bus on either side
    // are refused.
    const Case cases[] = {
        { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::mono(), false },
        { Set::mono(), Set::stereo(), false },
        { Set::create5point1(), Set::create5point1(), false },
        { Set::disabled(), Set::stereo(), false },
        { Set::stereo(), Set::disabled(), false },
    };
    for (const auto& c : cases)
    {
        // Each layout has exactly one input bus and one output bus.
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add(c.in);
        layout.outputBuses.add(c.out);
        EXPECT_EQ(processor.checkBusesLayoutSupported(layout), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}

TEST(Parameters, Identity)
{
    Quorvane::PluginProcessor processor;
    EXPECT_EQ(processor.getName(), "Quorvane");
    EXPECT_TRUE(processor.acceptsMidi());
    EXPECT_FALSE(processor.producesMidi());
    EXPECT_FALSE(processor.isMidiEffect());
    EXPECT_EQ(processor.getTailLengthSeconds(), 0.0);
    EXPECT_EQ(processor.getNumPrograms(), 1);
    EXPECT_EQ(processor.getCurrentProgram(), 0);
    EXPECT_EQ(processor.getProgramName(0), "Default"); // hosts list the one program by this name
    EXPECT_TRUE(processor.hasEditor());
}

} // namespace
