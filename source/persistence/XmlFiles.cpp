#include "persistence/XmlFiles.h"

#include <cstring>
#include <string_view>
#include <vector>
#include <sys/stat.h>

namespace Quorvane::xmlfiles
{

namespace
{
    /** Strict UTF-8 (no overlong forms, surrogates or values above U+10FFFF) without NUL bytes. */
    bool isPlainUtf8(const unsigned char* p, std::size_t n)
    {
        std::size_t i = 0;
        while (i < n)
        {
            const unsigned lead = p[i];
            if (lead == 0)
                return false;
            if (lead < 0x80)
            {
                ++i;
                continue;
            }

            std::size_t extra;
            unsigned codePoint, minimum;
            if ((lead & 0xe0) == 0xc0)
                extra = 1, codePoint = lead & 0x1f, minimum = 0x80;
            else if ((lead & 0xf0) == 0xe0)
                extra = 2, codePoint = lead & 0x0f, minimum = 0x800;
            else if ((lead & 0xf8) == 0xf0)
                extra = 3, codePoint = lead & 0x07, minimum = 0x10000;
            else
                return false;

            if (n - i <= extra)
                return false;
            for (std::size_t k = 1; k <= extra; ++k)
            {
                const unsigned next = p[i + k];
                if ((next & 0xc0) != 0x80)
                    return false;
                codePoint = (codePoint << 6) | (next & 0x3f);
            }
            if (codePoint < minimum || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff))
                return false;
            i += extra + 1;
        }
        return true;
    }

    bool startsWith(const unsigned char* p, std::size_t n, std::size_t i, const char* prefix)
    {
        const auto length = std::strlen(prefix);
        return n - i >= length && std::memcmp(p + i, prefix, length) == 0;
    }

    bool isSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
    bool isLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    bool isNameStart(unsigned char c) { return isLetter(c) || c == '_' || c == ':'; }
    // The ASCII characters JUCE's parser takes as part of a name.
    bool isNameChar(unsigned char c) { return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

    /** One linear pass that accepts only well-formed XML of the kind JUCE 7.0.5's XmlDocument
        parses in linear time and with bounded work, so that the parser never sees anything else:
        - processing instructions only before the root element: inside an element and followed
          by text, the parser skips one, finds the text, rewinds to before it and loops for ever;
        - references only to the five predefined entities and to character codes: for any
          other '&' the parser searches the rest of the text for a ';', once per '&';
        - few references in long attribute values: the parser appends each reference, and each
          run between two, by copying the whole value so far;
        - a bounded number of attributes: the parser pools every attribute name in one sorted
          array, which grows by insertion;
        - no document type declaration (its entities expand without bound or read files), and
          nothing the parser would read differently from XML: a '<' in an attribute value,
          space after '<', end tags that do not match, text after the root element. */
    class StructureCheck
    {
    public:
        StructureCheck(const unsigned char* text, std::size_t size) : p(text), n(size) {}

        bool accepts()
        {
            if (! skipMisc(true) || ! atStartTag() || ! startTag())
                return false;
            while (! open.empty())
            {
                if (! content())
                    return false;
                if (startsWith(p, n, i, "</") ? ! endTag() : ! (atStartTag() && startTag()))
                    return false;
            }
            return skipMisc(false) && i == n;
        }

    private:
        const unsigned char* const p;
        const std::size_t n;
        std::size_t i = 0;
        int attributes = 0;
        std::size_t attributeCopyBytes = 0;
        std::vector<std::string_view> open;

        void skipSpace()
        {
            while (i < n && isSpace(p[i]))
                ++i;
        }

        /** Moves past the first terminator from here on; false when there is none. */
        bool skipPast(const char* terminator)
        {
            const auto length = std::strlen(terminator);
            for (; i + length <= n; ++i)
                if (p[i] == (unsigned char) terminator[0] && std::memcmp(p + i, terminator, length) == 0)
                {
                    i += length;
                    return true;
                }
            return false;
        }

        // Whitespace and comments, and before the root element also processing instructions.
        bool skipMisc(bool beforeRoot)
        {
            for (;;)
            {
                skipSpace();
                if (startsWith(p, n, i, "<!--"))
                {
                    i += 4;
                    if (! skipPast("-->"))
                        return false;
                }
                else if (beforeRoot && startsWith(p, n, i, "<?"))
                {
                    i += 2;
                    if (! skipPast("?>"))
                        return false;
                }
                else
                {
                    return true;
                }
            }
        }

        bool atStartTag() const { return n - i >= 2 && p[i] == '<' && isNameStart(p[i + 1]); }

        std::string_view name()
        {
            const auto start = i;
            while (i < n && isNameChar(p[i]))
                ++i;
            return { reinterpret_cast<const char*>(p + start), i - start };
        }

        // A reference, from just after its '&'.
        bool reference()
        {
            for (const char* entity : { "amp;", "lt;", "gt;", "quot;", "apos;" })
            {
                if (startsWith(p, n, i, entity))
                {
                    i += std::strlen(entity);
                    return true;
                }
            }

            if (! startsWith(p, n, i, "#"))
                return false;
            ++i;
            const bool hex = startsWith(p, n, i, "x");
            i += hex ? 1 : 0;
            unsigned long code = 0;
            int digits = 0;
            for (; i < n && digits < 8; ++i, ++digits)
            {
                const int value = juce::CharacterFunctions::getHexDigitValue(p[i]);
                if (value < 0 || (! hex && value > 9))
                    break;
                code = code * (hex ? 16u : 10u) + (unsigned long) value;
            }
            if (digits == 0 || ! startsWith(p, n, i, ";"))
                return false;
            ++i;
            return code != 0 && code <= 0x10ffff && (code < 0xd800 || code > 0xdfff);
        }

        bool attributeValue()
        {
            const auto quote = p[i++];
            const auto start = i;
            std::size_t references = 0;
            while (i < n && p[i] != quote)
            {
                if (p[i] == '<')
                    return false;
                if (p[i++] == '&')
                {
                    if (! reference())
                        return false;
                    ++references;
                }
            }
            if (i == n)
                return false;
            attributeCopyBytes += references * (i - start);
            ++i;
            return attributeCopyBytes <= maxAttributeCopyBytes;
        }

        // From the '<' of a start tag to its '>'; an element with content stays open.
        bool startTag()
        {
            ++i;
            const auto tag = name();
            for (;;)
            {
                const auto beforeSpace = i;
                skipSpace();
                if (startsWith(p, n, i, "/>"))
                {
                    i += 2;
                    return true;
                }
                if (startsWith(p, n, i, ">"))
                {
                    ++i;
                    open.push_back(tag);
                    return true;
                }
                if (i == beforeSpace || i == n || ! isNameStart(p[i]) || ++attributes > maxAttributeCount)
                    return false;
                name();
                skipSpace();
                if (! startsWith(p, n, i, "="))
                    return false;
                ++i;
                skipSpace();
                if (! startsWith(p, n, i, "\"") && ! startsWith(p, n, i, "'"))
                    return false;
                if (! attributeValue())
                    return false;
            }
        }

        bool endTag()
        {
            i += 2;
            if (name() != open.back())
                return false;
            open.pop_back();
            skipSpace();
            if (! startsWith(p, n, i, ">"))
                return false;
            ++i;
            return true;
        }

        // Text, references, comments and character data up to the next tag.
        bool content()
        {
            while (i < n)
            {
                if (p[i] == '&')
                {
                    ++i;
                    if (! reference())
                        return false;
                }
                else if (p[i] != '<')
                {
                    ++i;
                }
                else if (startsWith(p, n, i, "<!--"))
                {
                    i += 4;
                    if (! skipPast("-->"))
                        return false;
                }
                else if (startsWith(p, n, i, "<![CDATA["))
                {
                    i += 9;
                    if (! skipPast("]]>"))
                        return false;
                }
                else
                {
                    return true;
                }
            }
            return false;
        }
    };

    bool isRegularFile(const juce::File& file)
    {
        struct stat info;
        return ::stat(file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG(info.st_mode);
    }
} // namespace

std::unique_ptr<juce::XmlElement> parse(const void* data, std::size_t size)
{
    if (data == nullptr || size == 0 || size > maxDocumentBytes)
        return {};

    auto* bytes = static_cast<const unsigned char*>(data);
    if (size >= 3 && bytes[0] == 0xef && bytes[1] == 0xbb && bytes[2] == 0xbf)
    {
        bytes += 3;
        size -= 3;
    }

    if (! isPlainUtf8(bytes, size))
        return {};

    // The parser recurses once per nested element, and every level starts at a '<'.
    int markup = 0;
    for (std::size_t i = 0; i < size; ++i)
        if (bytes[i] == '<' && ++markup > maxMarkupCount)
            return {};

    if (! StructureCheck(bytes, size).accepts())
        return {};

    const auto* text = reinterpret_cast<const char*>(bytes);
    juce::XmlDocument document(juce::String(juce::CharPointer_UTF8(text), juce::CharPointer_UTF8(text + size)));
    return document.getDocumentElement();
}

std::unique_ptr<juce::XmlElement> readFile(const juce::File& file)
{
    // Opening a pipe or a device would block or never end.
    if (! isRegularFile(file))
        return {};

    juce::FileInputStream in(file);
    if (! in.openedOk() || in.getTotalLength() > (juce::int64) maxDocumentBytes)
        return {};

    juce::MemoryBlock block;
    in.readIntoMemoryBlock(block, (ssize_t) maxDocumentBytes + 1);
    return parse(block.getData(), block.getSize());
}

std::unique_ptr<juce::XmlElement> parseBinary(const void* data, int sizeInBytes)
{
    constexpr juce::uint32 magic = 0x21324356;
    if (data == nullptr || sizeInBytes <= 8)
        return {};

    auto* bytes = static_cast<const unsigned char*>(data);
    if (juce::ByteOrder::littleEndianInt(bytes) != magic)
        return {};
    const auto length = (int) juce::ByteOrder::littleEndianInt(bytes + 4);
    if (length <= 0)
        return {};

    // The text may be followed by its terminating zero when the length overstates it.
    auto size = (std::size_t) juce::jmin(sizeInBytes - 8, length);
    while (size > 0 && bytes[8 + size - 1] == 0)
        --size;
    return parse(bytes + 8, size);
}

bool writeFile(const juce::XmlElement& element, const juce::File& file)
{
    if (file == juce::File() || file.isDirectory() || ! file.getParentDirectory().createDirectory().wasOk())
        return false;

    juce::MemoryOutputStream text;
    element.writeTo(text, juce::XmlElement::TextFormat());

    const auto temporary = file.getSiblingFile(file.getFileName() + ".part").getNonexistentSibling(false);
    bool written = false;
    {
        juce::FileOutputStream out(temporary);
        if (out.openedOk())
        {
            written = out.write(text.getData(), text.getDataSize());
            out.flush();
            written = written && out.getStatus().wasOk();
        }
    }

    // A short write (full disk, size limit) is not always reported as an error: check the size.
    if (! written || temporary.getSize() != (juce::int64) text.getDataSize() || ! temporary.replaceFileIn(file))
    {
        temporary.deleteFile();
        return false;
    }
    return true;
}

std::unique_ptr<juce::PropertiesFile> openPropertiesFile(const juce::PropertiesFile::Options& options)
{
    const auto file = options.getDefaultFile();
    if (! file.exists() || file.isDirectory()) // JUCE reads neither
        return std::make_unique<juce::PropertiesFile>(file, options);

    if (const auto xml = readFile(file); xml != nullptr && xml->hasTagName("PROPERTIES"))
        return std::make_unique<juce::PropertiesFile>(file, options);

    if (isRegularFile(file) && file.moveFileTo(file.getSiblingFile(file.getFileName() + ".unreadable")))
        return std::make_unique<juce::PropertiesFile>(file, options);
    return std::make_unique<juce::PropertiesFile>(juce::File(), options);
}

} // namespace Quorvane::xmlfiles
