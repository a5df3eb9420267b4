/*
 * Feeds hand-written hostile state to restoreState and setStateInformation and checks that the
 * processor stays usable. Parameter values that are not finite keep the current value, step and
 * view-mode arrays become finite or bounded values, and nesting deep enough to strain a recursive
 * parser is refused without changing the state. The first test then renders audio to show that no
 * NaN reaches the output.
 */
#include "helpers/TestSupport.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace
{

// Reads the plain value in the parameter's own range, not the normalised 0 to 1 value.
float raw(Quorvane::PluginProcessor& p, const char* id)
{
    return p.parameters.getRawParameterValue(id)->load();
}

TEST(UntrustedState, ParameterValuesThatAreNotFiniteKeepTheCurrentValue)
{
    auto p = makePreparedProcessor(48000.0, 256);
    setParameter(*p, "x_ctl_0", 0.5f);
    setParameter(*p, "Input_Amp", -6.0f);
    setParameter(*p, "y_ctl_0", 0.25f);
    setParameter(*p, "fx_type_ctl_0", 1.0f); // PAN AMP turns a NaN control into NaN audio

    // nan, -inf and 1e999 are not finite as floats. y_ctl_1 appears twice, first finite and then
    // NaN, and x_ctl_1 is the one valid value.
    const auto doc = juce::parseXML(R"(<Quorvane_Saved_Data><Quorvane>
        <PARAM id="x_ctl_0" value="nan"/><PARAM id="Input_Amp" value="-inf"/><PARAM id="Dry_Wet" value="1e999"/>
        <PARAM id="y_ctl_1" value="0.75"/><PARAM id="y_ctl_1" value="NaN"/>
        <PARAM id="x_ctl_1" value="0.125"/></Quorvane></Quorvane_Saved_Data>)");
    p->restoreState(doc.get(), false, false);

    EXPECT_FLOAT_EQ(raw(*p, "x_ctl_0"), 0.5f);
    EXPECT_FLOAT_EQ(raw(*p, "Input_Amp"), -6.0f);
    // 1e999 overflows a float; Dry_Wet is expected at 100 afterwards.
    EXPECT_FLOAT_EQ(raw(*p, "Dry_Wet"), 100.0f);
    EXPECT_TRUE(std::isfinite(raw(*p, "y_ctl_1"))) << "a repeated child cannot sneak a NaN in";
    EXPECT_FLOAT_EQ(raw(*p, "x_ctl_1"), 0.125f);
    EXPECT_FLOAT_EQ(raw(*p, "y_ctl_0"), 0.25f) << "a parameter without a child keeps its value";
    EXPECT_FLOAT_EQ(raw(*p, "fx_type_ctl_0"), 1.0f);

    auto audio = makeSine(440.0, 48000.0, 2048);
    // Rendering after the load shows no NaN reaches the audio through PAN AMP.
    renderInBlocks(*p, audio, 256);
    EXPECT_TRUE(allFinite(audio));
}

TEST(UntrustedState, StepsAndViewModesStayUsable)
{
    Quorvane::PluginProcessor p;
    p.viewModes[5] = 1;
    // seq_1_0 fills x row 1 and seq_1_1 fills y row 1, as the checks below read them.
    const auto doc = juce::parseXML(R"(<Quorvane_Saved_Data View_Mode_="[7, -3, 1e300, &quot;nan&quot;, 1.9]">
        <SequenceData seq_1_0="[&quot;nan&quot;, 1e999, -1e999, 0.5, 2]"
                      seq_1_1="[0.25, 88888888888888888888888]"/></Quorvane_Saved_Data>)");
    p.restoreState(doc.get(), true, true);

    const float expectedSteps[] = { 0.0f, 0.0f, 0.0f, 0.5f, 2.0f }; // stored as read when finite
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(p.xSequenceData[1][(size_t) k].load(), expectedSteps[k]) << k;
    EXPECT_EQ(p.ySequenceData[1][0].load(), 0.0f) << "a number too long for the parser spoils its row";
    // 7 is pulled down to 2, 1.9 truncates to 1, and -3, 1e300 and the string nan give 0; the
    // sixth mode has no entry and keeps the 1 set before.
    const int expectedModes[] = { 2, 0, 0, 0, 1, 1 };
    for (int b = 0; b < 6; ++b)
        EXPECT_EQ(p.viewModes[b], expectedModes[b]) << b;
}

TEST(UntrustedState, DeepNestingIsRefusedBeforeItReachesAParser)
{
    Quorvane::PluginProcessor p;
    p.viewModes[0] = 2;
    p.xSequenceData[0][0] = 0.5f;
    // One million opening brackets, far deeper than any real array.
    const juce::String deep = juce::String::repeatedString("[", 1000000);

    juce::XmlElement doc("Quorvane_Saved_Data");
    doc.setAttribute("View_Mode_", deep);
    doc.createNewChildElement("SequenceData")->setAttribute("seq_0_0", deep);
    p.restoreState(&doc, true, true);
    // The too-deep view-mode array is refused, so mode 2 stays.
    EXPECT_EQ(p.viewModes[0], 2);
    EXPECT_EQ(p.xSequenceData[0][0].load(), 0.0f) << "a row that is not an array reads as zeros";

    // Host data nested far deeper than any state document.
    const auto before = p.saveState(true, true)->toString();
    // 300000 nested elements inside a valid root.
    const auto text = "<Quorvane_Saved_Data>" + juce::String::repeatedString("<a>", 300000)
                      + juce::String::repeatedString("</a>", 300000) + "</Quorvane_Saved_Data>";
    // Written in the layout of copyXmlToBinary: the leading int, the UTF-8 byte count, the text
    // and a terminating zero.
    juce::MemoryOutputStream host;
    host.writeInt(0x21324356);
    host.writeInt((int) text.getNumBytesAsUTF8());
    host << text;
    host.writeByte(0);
    p.setStateInformation(host.getData(), (int) host.getDataSize());
    // setStateInformation must refuse the document and leave the state exactly as before.
    EXPECT_EQ(p.saveState(true, true)->toString(), before);
}

} // namespace
