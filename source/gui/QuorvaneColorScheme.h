#pragma once

#include "gui/ToskColours.h"
#include "gui/tosk_gui.h"

#include <array>

/** The editor's 17 shared colours, named by what they paint. Hold the record through
    juce::SharedResourcePointer<QuorvaneColorScheme> so that all views share one. */
struct QuorvaneColorScheme
{
    enum Entry
    {
        controlBody,           // strip tabs, sequencer direction and "RND" buttons
        stripBackground,       // the strip under a block
        text,                  // white texts, switch outlines, tabs not shown
        presetItem,            // the current preset in the presets menu
        masterKnob,            // master knobs and the output display
        padBackground,         // inside a block's frame
        playedStep,            // the step being played, over its bar
        stepTrack,             // the track behind each step bar
        idleStep,              // steps past the length, and all steps of a sequencer that is off
        controlNameBackground, // "RATE" and "LENGTH"
        controlNameText,
        valueBackground,       // the rate and length values and the area under them
        tabUnderline,          // the underline of tabs not shown
        nameBackground,        // an effect name before the first refresh gives it its colour
        nameText,
        randomizerText,        // randomizer buttons while pressed
        randomizerBody,        // randomizer and lock buttons
        numEntries
    };

    const juce::Colour& operator[](Entry entry) const { return entries[(size_t) entry]; }

    const std::array<juce::Colour, numEntries> entries {
        quorvane::ToskColours::dark_grey,                                     // controlBody
        tosk::gui::VSColourPalette::mediumGrey,                               // stripBackground
        juce::Colour(0xffffffff),                                             // text
        tosk::gui::VSColourPalette::blue,                                     // presetItem
        tosk::gui::VSColourPalette::blue,                                     // masterKnob
        juce::Colour(0xff000000),                                             // padBackground
        juce::Colour(0x80ffffff),                                             // playedStep
        tosk::gui::VSColourPalette::lightGrey.withAlpha((juce::uint8) 0x40),  // stepTrack
        tosk::gui::VSColourPalette::lightGrey,                                // idleStep
        juce::Colours::white.withMultipliedBrightness(0.8f),                  // controlNameBackground
        juce::Colour(0xff000000),                                             // controlNameText
        quorvane::ToskColours::dark_grey,                                     // valueBackground
        tosk::gui::VSColourPalette::lightGrey,                                // tabUnderline
        tosk::gui::VSColourPalette::lightGrey,                                // nameBackground
        juce::Colour(0xff000000),                                             // nameText
        quorvane::ToskColours::blue,                                          // randomizerText
        tosk::gui::VSColourPalette::darkGrey,                                 // randomizerBody
    };
};
