/*
 * Tests the XML state document. saveState builds a Quorvane_Saved_Data root holding the parameter
 * tree, a SequenceData element with one array attribute per block and axis, and Metadata with the
 * preset name. Two true flags add a View_Mode_ attribute. restoreState applies each piece on its
 * own, and getStateInformation and setStateInformation wrap the text in JUCE's binary form.
 * makeInteresting puts non-default values into every piece, so round trips show what was carried
 * and failed restores show that nothing changed. Malformed rows, view modes and metadata are
 * checked piece by piece.
 */
#include "helpers/TestSupport.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace
{

juce::MemoryBlock hostState(Quorvane::PluginProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation(block);
    return block;
}

// Returns null when the text is not well-formed XML.
std::unique_ptr<juce::XmlElement> parse(const juce::String& text)
{
    return juce::XmlDocument::parse(text);
}

/** A processor with non-default values everywhere the document carries state. */
void makeInteresting(Quorvane::PluginProcessor& p)
{
    setParameter(p, "fx_type_ctl_2", 15.0f);
    setParameter(p, "x_ctl_0", 0.25f);
    setParameter(p, "y_seq_divisions_5", 4.0f);
    setParameter(p, "Dry_Wet", 42.5f);
    setParameter(p, "Input_Amp", -12.0f);
    for (int k = 0; k < 16; ++k)
    {
        // Rows get distinct values per step, so a cut or reordered row would show.
        p.xSequenceData[1][(size_t) k] = (float) k / 16.0f;
        p.ySequenceData[4][(size_t) k] = 1.0f - (float) k / 32.0f;
    }
    p.presetsManager.setCurrentPresetName("Crunchy");
    p.viewModes[3] = 2;
    p.viewModes[5] = 1;
}

TEST(StateDocument, FreshDocumentStructure)
{
    Quorvane::PluginProcessor p;
    auto xml = p.saveState(false, false);
    ASSERT_NE(xml, nullptr);
    EXPECT_TRUE(xml->hasTagName("Quorvane_Saved_Data"));
    EXPECT_FALSE(xml->hasAttribute("View_Mode_"));
    // Exactly three children, in order: parameters, sequences, metadata.
    ASSERT_EQ(xml->getNumChildElements(), 3);

    auto* params = xml->getChildElement(0);
    EXPECT_TRUE(params->hasTagName("Quorvane"));
    EXPECT_EQ(params->getNumChildElements(), 75);
    EXPECT_TRUE(params->getChildElement(0)->hasTagName("PARAM"));

    auto* sequences = xml->getChildElement(1);
    EXPECT_TRUE(sequences->hasTagName("SequenceData"));
    // 12 attributes: six blocks, each with an X row (suffix 0) and a Y row (suffix 1), ordered by
    // block and then by axis.
    ASSERT_EQ(sequences->getNumAttributes(), 12);
    EXPECT_EQ(sequences->getAttributeName(0), "seq_0_0");
    EXPECT_EQ(sequences->getAttributeName(1), "seq_0_1");
    EXPECT_EQ(sequences->getAttributeName(11), "seq_5_1");
    juce::StringArray zeros;
    for (int k = 0; k < 16; ++k)
        zeros.add("0.0");
    // Each row is a JSON-style array of 16 values, with zero written as 0.0.
    for (int a = 0; a < 12; ++a)
        EXPECT_EQ(sequences->getAttributeValue(a), "[" + zeros.joinIntoString(", ") + "]");

    auto* metadata = xml->getChildElement(2);
    EXPECT_TRUE(metadata->hasTagName("Metadata"));
    EXPECT_EQ(metadata->getStringAttribute("Preset_Name"), "INIT");

    auto full = p.saveState(true, true);
    EXPECT_EQ(full->getStringAttribute("View_Mode_"), "[0, 0, 0, 0, 0, 0]");
}

TEST(StateDocument, HelpersFormatAsStored)
{
    EXPECT_EQ(Quorvane::PluginProcessor::getSequenceXMLid(3, 1), "seq_3_1");
    const float values[] = { 0.5f, 0.25f, 1.0f };
    // Whole values keep a trailing .0; a count of zero writes null, not an empty array.
    EXPECT_EQ(Quorvane::PluginProcessor::serializeSequenceData(values, 3), "[0.5, 0.25, 1.0]");
    EXPECT_EQ(Quorvane::PluginProcessor::serializeSequenceData(values, 0), "null");
}

TEST(StateDocument, HostRoundTripIsByteIdentical)
{
    Quorvane::PluginProcessor a;
    makeInteresting(a);
    const auto first = hostState(a);

    Quorvane::PluginProcessor b;
    b.setStateInformation(first.getData(), (int) first.getSize());
    const auto second = hostState(b);
    // Restoring and saving again must give exactly the same bytes.
    EXPECT_EQ(first, second);

    EXPECT_FLOAT_EQ(b.parameters.getRawParameterValue("Dry_Wet")->load(), 42.5f);
    EXPECT_FLOAT_EQ(b.ySequenceData[4][3].load(), 1.0f - 3.0f / 32.0f);
    EXPECT_EQ(b.presetsManager.getCurrentPresetName(), "Crunchy");
    EXPECT_EQ(b.viewModes[3], 2);
    // The restore raises the change flags that tell the editor to reread sequences and view modes.
    EXPECT_TRUE(b.sequencesChanged.load());
    EXPECT_TRUE(b.viewModesChanged.load());

    // JUCE's binary wrapping: magic "VC2!", then the length of the text that follows.
    const auto* bytes = static_cast<const unsigned char*>(first.getData());
    EXPECT_EQ(juce::ByteOrder::littleEndianInt(bytes), 0x21324356u);
    EXPECT_EQ(juce::ByteOrder::littleEndianInt(bytes + 4), (juce::uint32) first.getSize() - 9);
}

TEST(StateDocument, BadHostDataChangesNothing)
{
    Quorvane::PluginProcessor reference;
    makeInteresting(reference);
    const auto good = hostState(reference);

    // A fixed seed keeps the random bytes the same on every run.
    juce::Random random(3);
    juce::MemoryBlock noise(4096);
    for (size_t i = 0; i < noise.getSize(); ++i)
        noise[i] = (char) random.nextInt(256);

    juce::MemoryBlock truncated(good.getData(), good.getSize() / 2);
    juce::MemoryBlock tiny(good.getData(), 8);
    juce::MemoryBlock wrongRoot;
    juce::AudioProcessor::copyXmlToBinary(juce::XmlElement("SomethingElse"), wrongRoot);

    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        { "random bytes", noise }, { "truncated", truncated }, { "shorter than a header", tiny },
        { "wrong root", wrongRoot }, { "empty", juce::MemoryBlock() } };
    for (const auto& [what, data] : cases)
    {
        Quorvane::PluginProcessor p;
        makeInteresting(p);
        // Each bad input must leave the processor's saved bytes equal to those of an untouched
        // processor.
        p.setStateInformation(data.getData(), (int) data.getSize());
        EXPECT_EQ(hostState(p), good) << what;
    }
}

TEST(StateDocument, PartialDocumentsApplyWhatTheyHold)
{
    // Only block 2's Y row present: every other row becomes zeros; parameters stay.
    Quorvane::PluginProcessor p;
    makeInteresting(p);
    auto doc = parse(R"(<Quorvane_Saved_Data><SequenceData seq_2_1="[0.5, 0.75]"/></Quorvane_Saved_Data>)");
    p.restoreState(doc.get(), true, true);
    EXPECT_FLOAT_EQ(p.ySequenceData[2][0].load(), 0.5f);
    EXPECT_FLOAT_EQ(p.ySequenceData[2][1].load(), 0.75f);
    EXPECT_FLOAT_EQ(p.ySequenceData[2][2].load(), 0.0f);
    EXPECT_FLOAT_EQ(p.xSequenceData[1][5].load(), 0.0f);
    EXPECT_FLOAT_EQ(p.ySequenceData[4][0].load(), 0.0f);
    // The document has no parameters, metadata or view modes, so the name and view modes stay too.
    EXPECT_FLOAT_EQ(p.parameters.getRawParameterValue("Dry_Wet")->load(), 42.5f);
    EXPECT_EQ(p.presetsManager.getCurrentPresetName(), "Crunchy");
    EXPECT_EQ(p.viewModes[3], 2);
}

TEST(StateDocument, MalformedPiecesAreHandledPerPiece)
{
    struct Case { const char* what; const char* xml; float x0; float x15; int mode0; int mode5; const char* name; };
    // Trace of the long row: 15 ones fill steps 0 to 14, 0.5 fills step 15, and the two trailing
    // 9s are dropped.
    const Case cases[] = {
        { "non-array JSON row", R"(<Quorvane_Saved_Data><SequenceData seq_0_0="{&quot;a&quot;: 1}"/></Quorvane_Saved_Data>)", 0, 0, 0, 1, "Crunchy" },
        { "long row is cut", R"(<Quorvane_Saved_Data><SequenceData seq_0_0="[1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,0.5,9,9]"/></Quorvane_Saved_Data>)", 1, 0.5f, 0, 1, "Crunchy" },
        { "strings convert", R"(<Quorvane_Saved_Data><SequenceData seq_0_0="[&quot;0.25&quot;, true]"/></Quorvane_Saved_Data>)", 0.25f, 0, 0, 1, "Crunchy" },
        { "garbage row", R"(<Quorvane_Saved_Data><SequenceData seq_0_0="[[[["/></Quorvane_Saved_Data>)", 0, 0, 0, 1, "Crunchy" },
        { "short view modes keep the rest", R"(<Quorvane_Saved_Data View_Mode_="[2, 1]"/>)", 0, 0, 2, 1, "Crunchy" },
        { "unparsable view modes", R"(<Quorvane_Saved_Data View_Mode_="two"/>)", 0, 0, 0, 1, "Crunchy" },
        { "metadata without a name", R"(<Quorvane_Saved_Data><Metadata/></Quorvane_Saved_Data>)", 0, 0, 0, 1, "Crunchy" },
        { "new name", R"(<Quorvane_Saved_Data><Metadata Preset_Name="Other"/></Quorvane_Saved_Data>)", 0, 0, 0, 1, "Other" },
    };
    for (const auto& c : cases)
    {
        Quorvane::PluginProcessor p;
        makeInteresting(p);
        // X row 0 starts at zero, so only a restored value can make x0 non-zero.
        p.xSequenceData[0][0] = 0.0f;
        auto doc = parse(c.xml);
        ASSERT_NE(doc, nullptr) << c.what;
        // Both flags true, so the view modes in the document are applied.
        p.restoreState(doc.get(), true, true);
        EXPECT_FLOAT_EQ(p.xSequenceData[0][0].load(), c.x0) << c.what;
        EXPECT_FLOAT_EQ(p.xSequenceData[0][15].load(), c.x15) << c.what;
        EXPECT_EQ(p.viewModes[0], c.mode0) << c.what;
        EXPECT_EQ(p.viewModes[5], c.mode5) << c.what;
        EXPECT_EQ(p.presetsManager.getCurrentPresetName(), c.name) << c.what;
    }
}

TEST(StateDocument, WrongRootAndPresetFlagsLeaveThingsAlone)
{
    Quorvane::PluginProcessor p;
    makeInteresting(p);
    const auto before = hostState(p);
    auto wrong = parse(R"(<Other View_Mode_="[1,1,1,1,1,1]"><SequenceData/></Other>)");
    // A wrong root changes nothing, even with both flags true.
    p.restoreState(wrong.get(), true, true);
    EXPECT_EQ(hostState(p), before);

    // A preset load (false, false) ignores the view modes the file holds.
    auto preset = parse(R"(<Quorvane_Saved_Data View_Mode_="[1, 1, 1, 1, 1, 1]"/>)");
    p.restoreState(preset.get(), false, false);
    EXPECT_EQ(p.viewModes[0], 0);
    EXPECT_FALSE(p.viewModesChanged.load());
}

} // namespace
