#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

namespace quorvane
{

/** Reading and writing the XML documents that travel between users: presets, MIDI maps and
    host state. Every input is treated as untrusted: reading refuses anything that is not a
    small, plain UTF-8 document rather than letting the parser run into it, and writing never
    leaves a half-written file behind. */
namespace xmlfiles
{
    /** Largest document accepted. A full state document is a few kilobytes. */
    constexpr std::size_t maxDocumentBytes = 1 << 20;

    /** Largest number of '<' characters accepted. The parser recurses once per nested element
        and every level starts at a '<', so this bounds its stack depth. A full state document
        with a complete MIDI map needs fewer than 200. */
    constexpr int maxMarkupCount = 1024;

    /** Parses UTF-8 text. Returns nothing for text that is too large, not UTF-8, contains NUL
        bytes or a document type declaration (whose entities could expand without bound or
        pull in other files), has too much markup, is cut short, or is not well-formed XML. */
    std::unique_ptr<juce::XmlElement> parse(const void* data, std::size_t size);

    /** Reads and parses a regular file; directories, devices, pipes and unreadable or oversized
        files give nothing. */
    std::unique_ptr<juce::XmlElement> readFile(const juce::File& file);

    /** Parses the host's binary state wrapping (magic, 32-bit length, UTF-8 text). */
    std::unique_ptr<juce::XmlElement> parseBinary(const void* data, int sizeInBytes);

    /** Writes the element as an XML file in the default text format. The text goes to a sibling
        file first, which replaces the target only once it is complete, so a failed write leaves
        the previous file as it was. Creates missing parent folders. */
    bool writeFile(const juce::XmlElement& element, const juce::File& file);
} // namespace xmlfiles

} // namespace quorvane
