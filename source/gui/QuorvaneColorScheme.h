#pragma once

#include "gui/ToskColours.h"
#include "gui/tosk_gui.h"

#include <array>

/** The editor's 17 shared colours. Views refer to them by entry number; hold the record
    through juce::SharedResourcePointer<QuorvaneColorScheme> so that all views share one. */
struct QuorvaneColorScheme
{
    static constexpr int numEntries = 17;

    const juce::Colour& operator[](int entry) const { return entries[(size_t) entry]; }

    const std::array<juce::Colour, numEntries> entries {
        quorvane::ToskColours::dark_grey,                   // 0
        tosk::gui::VSColourPalette::mediumGrey,             // 1
        juce::Colour(0xffffffff),                           // 2
        tosk::gui::VSColourPalette::blue,                   // 3
        tosk::gui::VSColourPalette::blue,                   // 4
        juce::Colour(0xff000000),                           // 5
        juce::Colour(0x80ffffff),                           // 6
        tosk::gui::VSColourPalette::lightGrey.withAlpha((juce::uint8) 0x40), // 7
        tosk::gui::VSColourPalette::lightGrey,              // 8
        juce::Colours::white.withMultipliedBrightness(0.8f), // 9
        juce::Colour(0xff000000),                           // 10
        quorvane::ToskColours::dark_grey,                   // 11
        tosk::gui::VSColourPalette::lightGrey,              // 12
        tosk::gui::VSColourPalette::lightGrey,              // 13
        juce::Colour(0xff000000),                           // 14
        quorvane::ToskColours::blue,                        // 15
        tosk::gui::VSColourPalette::darkGrey,               // 16
    };
};
