#pragma once

#include <juce_graphics/juce_graphics.h>

namespace quorvane
{

/** The product's own named colours. */
struct ToskColours
{
    static inline const juce::Colour blue { 0xff1c91ab };
    static inline const juce::Colour green { 0xff199143 };
    static inline const juce::Colour yellow { 0xffccb51f };
    static inline const juce::Colour red { 0xffd8504d };
    static inline const juce::Colour orange { 0xffc67624 };
    static inline const juce::Colour lime { 0xff96ca30 };
    static inline const juce::Colour teal { 0xff4bc89a };
    static inline const juce::Colour pink { 0xffdd42c2 };
    static inline const juce::Colour purple { 0xff9731c2 };
    static inline const juce::Colour grey { 0xff303030 };
    static inline const juce::Colour dark_grey { 0xff272727 };
    static inline const juce::Colour light_grey { 0xffbdbdbd };
};

} // namespace quorvane
