#pragma once

#include <juce_graphics/juce_graphics.h>

namespace quorvane
{

/** The product's own named colours. */
struct ToskColours
{
    static inline const juce::Colour blue { 0xff1c91ab };
    static inline const juce::Colour dark_grey { 0xff272727 };
};

} // namespace quorvane
