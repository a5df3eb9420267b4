#include "persistence/XmlFiles.h"

#include <cstring>
#include <sys/stat.h>

namespace quorvane::xmlfiles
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

    bool contains(const unsigned char* p, std::size_t n, const char* needle)
    {
        const auto length = std::strlen(needle);
        for (std::size_t i = 0; i + length <= n; ++i)
            if (p[i] == (unsigned char) needle[0] && std::memcmp(p + i, needle, length) == 0)
                return true;
        return false;
    }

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

    if (! isPlainUtf8(bytes, size) || contains(bytes, size, "<!DOCTYPE"))
        return {};

    int markup = 0;
    for (std::size_t i = 0; i < size; ++i)
        if (bytes[i] == '<' && ++markup > maxMarkupCount)
            return {};

    // The parser accepts a text that stops inside the root's start tag; a complete document
    // always ends with a '>'.
    auto last = size;
    while (last > 0 && juce::CharacterFunctions::isWhitespace((char) bytes[last - 1]))
        --last;
    if (last == 0 || bytes[last - 1] != '>')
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

} // namespace quorvane::xmlfiles
