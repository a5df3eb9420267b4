#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace Quorvane
{

/** Every colour the editor names: the palette, then what each shared colour paints. */
struct Palette
{
    static inline const juce::Colour blue { 0xff2660a4 };
    static inline const juce::Colour green { 0xff77ff94 };
    static inline const juce::Colour yellow { 0xfffdca40 };
    static inline const juce::Colour red { 0xffee6c4d };
    static inline const juce::Colour teal { 0xff28afb0 };
    static inline const juce::Colour pink { 0xffd14081 };
    static inline const juce::Colour purple { 0xff6564db };
    static inline const juce::Colour cyan { 0xff1c91ab };
    static inline const juce::Colour lightGrey { 0xff8f8f8f };
    static inline const juce::Colour mediumGrey { 0xff343434 };
    static inline const juce::Colour charcoal { 0xff272727 };
    static inline const juce::Colour darkGrey { 0xff191919 };
};

/** The editor's 17 shared colours, named by what they paint. Hold the record through
    juce::SharedResourcePointer<ColourScheme> so that all views share one. */
struct ColourScheme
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
        Palette::charcoal,                                       // controlBody
        Palette::mediumGrey,                                     // stripBackground
        juce::Colour(0xffffffff),                                // text
        Palette::blue,                                           // presetItem
        Palette::blue,                                           // masterKnob
        juce::Colour(0xff000000),                                // padBackground
        juce::Colour(0x80ffffff),                                // playedStep
        Palette::lightGrey.withAlpha((juce::uint8) 0x40),        // stepTrack
        Palette::lightGrey,                                      // idleStep
        juce::Colours::white.withMultipliedBrightness(0.8f),     // controlNameBackground
        juce::Colour(0xff000000),                                // controlNameText
        Palette::charcoal,                                       // valueBackground
        Palette::lightGrey,                                      // tabUnderline
        Palette::lightGrey,                                      // nameBackground
        juce::Colour(0xff000000),                                // nameText
        Palette::cyan,                                           // randomizerText
        Palette::darkGrey,                                       // randomizerBody
    };
};

} // namespace Quorvane
