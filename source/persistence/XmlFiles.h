#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <cstddef>
#include <memory>

namespace Quorvane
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

    /** Largest number of attributes accepted. The parser keeps every attribute name in a pool
        that grows by insertion into a sorted array; a full state document has about 250. */
    constexpr int maxAttributeCount = 4096;

    /** Largest sum, over attribute values, of the number of references (&amp;, &#233;, ...)
        times the value's length. The parser copies the whole value so far for each reference,
        so this bounds that work; a preset name of 200 non-ASCII characters costs about 300k. */
    constexpr std::size_t maxAttributeCopyBytes = 1 << 24;

    /** Parses UTF-8 text. Returns nothing for text that is too large, not UTF-8, contains NUL
        bytes, has too much markup, is cut short, or is not a well-formed XML document of the
        plain kind: no document type declaration (whose entities could expand without bound or
        pull in other files), processing instructions only before the root element, no entity
        references other than the predefined ones and character codes. The parser would take
        time that grows faster than the text, or never finish, on some of these. */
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

    /** A properties file (juce::PropertiesFile, stored as XML) opened so that JUCE's own reader,
        which parses the file on construction without these checks, only ever sees a document
        readFile accepts. A regular file that is refused is renamed with ".unreadable" appended
        (replacing an older one), so that the settings start afresh and are saved again, as JUCE
        does with a file it cannot read; anything else in its place (a pipe or a device, which
        would block the reader or never end) leaves settings that are neither read nor saved. */
    std::unique_ptr<juce::PropertiesFile> openPropertiesFile(const juce::PropertiesFile::Options& options);
} // namespace xmlfiles

} // namespace Quorvane
