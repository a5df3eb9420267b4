#include "helpers/TestSupport.h"
#include "persistence/XmlFiles.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Quorvane;
using testing_support::TemporaryFolder;

namespace
{

class XmlFiles : public ::testing::Test
{
protected:
    TemporaryFolder temporary;
    const juce::File folder = temporary.get();

    juce::File writeBytes(const char* name, const std::string& bytes) const
    {
        auto file = folder.getChildFile(name);
        file.replaceWithData(bytes.data(), bytes.size());
        return file;
    }

    std::unique_ptr<juce::XmlElement> parseText(const std::string& text) const
    {
        return xmlfiles::parse(text.data(), text.size());
    }
};

std::string repeat(const std::string& s, int n)
{
    std::string r;
    r.reserve(s.size() * (size_t) n);
    for (int i = 0; i < n; ++i)
        r += s;
    return r;
}

std::string fullStateDocument()
{
    // The largest legitimate document: every parameter of the processor mapped to a controller.
    Quorvane::PluginProcessor processor;
    for (auto* p : processor.getParameters())
        processor.ccMapper.mapLastCCToParameter(dynamic_cast<juce::RangedAudioParameter*>(p)->getParameterID());
    return processor.saveState(true, true)->toString().toStdString();
}

TEST_F(XmlFiles, RefusesWhatThePlainParserWouldChokeOn)
{
    const std::string valid = R"(<?xml version="1.0" encoding="UTF-8"?><Quorvane_MIDI_MAP><x_ctl_0 cc="21"/></Quorvane_MIDI_MAP>)";
    std::string binary;
    juce::Random random(7);
    for (int i = 0; i < 4096; ++i)
        binary += (char) random.nextInt(256);

    struct Case
    {
        const char* what;
        std::string text;
    };
    const Case cases[] = {
        { "empty", "" },
        { "whitespace", "  \r\n  " },
        { "truncated", valid.substr(0, valid.size() / 2) },
        { "cut inside the root's start tag", "<Quorvane_MIDI_MAP" },
        { "cut after a closing tag", valid.substr(0, valid.find("/>") + 2) },
        { "binary", binary },
        { "not UTF-8", "<Quorvane_MIDI_MAP><x_ctl_0 cc=\"2\xff\xfe\"/></Quorvane_MIDI_MAP>" },
        { "overlong UTF-8", "<Quorvane_MIDI_MAP><x_ctl_0 cc=\"\xc0\xbc\"/></Quorvane_MIDI_MAP>" },
        { "NUL inside", std::string("<Quorvane_MIDI_MAP>\0</Quorvane_MIDI_MAP>", 40) },
        { "deeply nested", repeat("<a>", 200000) + repeat("</a>", 200000) },
        { "nesting hidden in a comment trick", repeat("<a><!-- > </a> -->", 5000) },
        { "self-referencing entity", "<!DOCTYPE x [<!ENTITY a \"&a;\">]><x>&a;</x>" },
        { "entity expanding to elements", "<!DOCTYPE x [<!ENTITY e \"<a><b/></a>\">]><x>&e;</x>" },
        { "larger than any document", "<x>" + std::string(xmlfiles::maxDocumentBytes, ' ') + "</x>" },
        // The parser would loop for ever on a processing instruction followed by text.
        { "processing instruction before text", "<e><??>>" },
        { "processing instruction in an element", "<Quorvane_MIDI_MAP><?x?>a</Quorvane_MIDI_MAP>" },
        { "processing instruction after the root", "<a/><?x?>" },
        // Work that grows with the square of the text: a search for ';' per unknown '&', a copy
        // of the value so far per reference, a sorted insertion per attribute name.
        { "unknown entity", "<x>&nbsp;</x>" },
        { "many '&' without ';'", "<x>" + repeat("&a", 300000) + "</x>" },
        { "many references in a long value", "<x v=\"" + repeat("&amp;", 150000) + "\"/>" },
        { "many attributes", "<x" + [] { std::string a; for (int i = 0; i < 60000; ++i) a += " a" + std::to_string(i) + "=''"; return a; }() + "/>" },
        { "character code zero", "<x>&#0;</x>" },
        { "character code beyond Unicode", "<x a='&#x110000;'/>" },
        { "surrogate character code", "<x>&#xD800;</x>" },
        { "endless character code", "<x>&#" + std::string(100, '1') + ";</x>" },
        // Read differently by the parser than by XML.
        { "mismatched end tag", "<a><b></a></b>" },
        { "text after the root", "<a/>b" },
        { "second root", "<a/><b/>" },
        { "space after '<'", "< a/>" },
        { "'<' in an attribute value", "<a b='<c/>'/>" },
        { "attribute without a value", "<a b/>" },
        { "attributes without space between", "<a b='1'c='2'/>" },
        { "unterminated comment", "<a><!-- </a>" },
        { "unterminated character data", "<a><![CDATA[ </a>" },
        { "unknown declaration", "<a><!ELEMENT a ANY></a>" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseText(c.text), nullptr) << c.what;
}

TEST_F(XmlFiles, AcceptsEveryLegitimateDocument)
{
    const auto full = fullStateDocument();
    const auto element = parseText(full);
    ASSERT_NE(element, nullptr) << "the markup limit must leave room for a complete state with a full map";
    EXPECT_EQ(element->getChildByName("Quorvane_MIDI_MAP")->getNumChildElements(), 75);

    // Everything else XML allows that the parser reads in linear time.
    const char* plain[] = {
        "<?xml version=\"1.0\"?><?style x?><!-- c --><a/><!-- after -->\n",
        "<a b = 'single' c=\"&quot;&amp;&lt;&gt;&apos;&#233;&#x1F600;\">t&#10;<![CDATA[<not> &markup;]]><!-- x --></a >",
        "<a:b.c-d_e><f/>text<g h='1'>&amp;</g></a:b.c-d_e>",
    };
    for (const char* text : plain)
        EXPECT_NE(parseText(text), nullptr) << text;

    // Whatever JUCE writes reads back: names and values with every kind of character.
    juce::Random random(5);
    for (int round = 0; round < 50; ++round)
    {
        juce::XmlElement root("Root");
        for (int e = 0; e < 20; ++e)
        {
            auto* child = root.createNewChildElement("Child_" + juce::String(e));
            juce::String value;
            for (int k = random.nextInt(40); --k >= 0;)
                value << juce::String::charToString((juce::juce_wchar) (random.nextBool() ? random.nextInt({ 1, 128 })
                                                                                          : random.nextInt({ 0xa0, 0xd000 })));
            child->setAttribute("v" + juce::String(random.nextInt(4)), value);
        }
        const auto text = root.toString().toStdString();
        const auto read = parseText(text);
        ASSERT_NE(read, nullptr) << text;
        EXPECT_TRUE(read->isEquivalentTo(&root, false));
    }

    // A byte order mark, as some editors write, and non-ASCII text are fine.
    const auto withBom = "\xef\xbb\xbf<Metadata Preset_Name=\"D\xc3\xbcster \xe2\x80\x94 1\"/>";
    const auto bom = parseText(withBom);
    ASSERT_NE(bom, nullptr);
    EXPECT_EQ(bom->getStringAttribute("Preset_Name"), juce::String::fromUTF8("D\xc3\xbcster \xe2\x80\x94 1"));
}

TEST_F(XmlFiles, ReadsOnlyRegularFilesWithinTheSizeLimit)
{
    EXPECT_NE(xmlfiles::readFile(writeBytes("good.xml", "<a><b/></a>")), nullptr);

    EXPECT_EQ(xmlfiles::readFile(folder.getChildFile("missing.xml")), nullptr);
    EXPECT_EQ(xmlfiles::readFile(folder), nullptr) << "a directory";
    EXPECT_EQ(xmlfiles::readFile(juce::File()), nullptr);

    // Tens of megabytes are refused by their size, without being read.
    auto huge = folder.getChildFile("huge.xml");
    {
        juce::FileOutputStream out(huge);
        out << "<a>";
        const std::string chunk(1 << 20, ' ');
        for (int i = 0; i < 24; ++i)
            out.write(chunk.data(), chunk.size());
        out << "</a>";
    }
    EXPECT_EQ(xmlfiles::readFile(huge), nullptr);

    // A pipe would block the reader forever.
    const auto fifo = folder.getChildFile("pipe.xml");
    ASSERT_EQ(::mkfifo(fifo.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_EQ(xmlfiles::readFile(fifo), nullptr);

    const auto locked = writeBytes("locked.xml", "<a/>");
    locked.setReadOnly(true);
    ::chmod(locked.getFullPathName().toRawUTF8(), 0);
    if (::access(locked.getFullPathName().toRawUTF8(), R_OK) != 0) // root reads anything
    {
        EXPECT_EQ(xmlfiles::readFile(locked), nullptr) << "unreadable";
    }
    ::chmod(locked.getFullPathName().toRawUTF8(), 0600);
}

TEST_F(XmlFiles, BinaryStateWrapping)
{
    juce::XmlElement xml("Quorvane_Saved_Data");
    xml.setAttribute("a", "1");
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary(xml, block);
    const auto* bytes = static_cast<const unsigned char*>(block.getData());

    const auto parsed = xmlfiles::parseBinary(block.getData(), (int) block.getSize());
    ASSERT_NE(parsed, nullptr);
    EXPECT_TRUE(parsed->isEquivalentTo(&xml, false));

    // A length that overstates the text reaches its terminating zero: still the same document.
    auto overstated = block;
    static_cast<unsigned char*>(overstated.getData())[4] += 1;
    EXPECT_NE(xmlfiles::parseBinary(overstated.getData(), (int) overstated.getSize()), nullptr);

    auto wrongMagic = block;
    static_cast<unsigned char*>(wrongMagic.getData())[0] ^= 1;
    auto zeroLength = block;
    std::fill_n(static_cast<unsigned char*>(zeroLength.getData()) + 4, 4, 0);
    EXPECT_EQ(xmlfiles::parseBinary(wrongMagic.getData(), (int) wrongMagic.getSize()), nullptr);
    EXPECT_EQ(xmlfiles::parseBinary(zeroLength.getData(), (int) zeroLength.getSize()), nullptr);
    EXPECT_EQ(xmlfiles::parseBinary(bytes, 8), nullptr);
    EXPECT_EQ(xmlfiles::parseBinary(nullptr, 100), nullptr);
    EXPECT_EQ(xmlfiles::parseBinary(bytes, (int) block.getSize() / 2), nullptr) << "truncated";
}

TEST_F(XmlFiles, WritesTheDefaultTextFormatThroughATemporaryFile)
{
    juce::XmlElement xml("Quorvane_MIDI_MAP");
    xml.createNewChildElement("x_ctl_1")->setAttribute("cc", 21);
    const auto file = folder.getChildFile("sub/map.mpcc");

    ASSERT_TRUE(xmlfiles::writeFile(xml, file)) << "creates the missing folder";
    EXPECT_EQ(file.loadFileAsString(),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Quorvane_MIDI_MAP>\r\n  <x_ctl_1 cc=\"21\"/>\r\n"
              "</Quorvane_MIDI_MAP>\r\n");
    EXPECT_EQ(file.getParentDirectory().getNumberOfChildFiles(juce::File::findFilesAndDirectories), 1)
        << "no temporary file left";

    EXPECT_FALSE(xmlfiles::writeFile(xml, folder)) << "a directory in place of the file";
    EXPECT_TRUE(folder.isDirectory());
}

TEST_F(XmlFiles, AFailedWriteLeavesThePreviousFile)
{
    juce::XmlElement small("old");
    const auto file = folder.getChildFile("preset.qvnp");
    ASSERT_TRUE(xmlfiles::writeFile(small, file));
    const auto before = file.loadFileAsString();

    juce::XmlElement large("new");
    large.setAttribute("payload", juce::String::repeatedString("x", 10000));

    // A file size limit makes the write stop short, as a full disk would. The text fits the
    // stream's buffer, whose flush does not report a short write.
    rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = old;
    limited.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    const bool written = xmlfiles::writeFile(large, file);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(written);
    EXPECT_EQ(file.loadFileAsString(), before);
    EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFiles), 1) << "no temporary file left";
}

} // namespace
