#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace Quorvane
{

/** What the user sees of each effect type: name, group (colour and picker row), place in
    the group and help text. Row i describes effect type i. Built once and never changed;
    hold it through juce::SharedResourcePointer<EffectsUIData>. */
class EffectsUIData
{
public:
    enum EffectGroups
    {
        utility = 0,
        filter,
        delay,
        modulation,
        distortion,
        glitch,
        numGroups
    };

    struct EffectMetadata
    {
        EffectMetadata(const juce::String& effectName, EffectGroups effectGroup, int positionInGroup)
            : name(effectName), group(effectGroup), position(positionInGroup)
        {
        }

        juce::String name;
        EffectGroups group;
        int position;
        juce::String description;
    };

    EffectsUIData();

    /** Colour of effect type t (its group's colour); out-of-range types are clamped. */
    juce::Colour colourOf(int effectType) const;

    std::vector<EffectMetadata> effects;
    std::vector<juce::Colour> groupColours;
    std::vector<std::vector<int>> groups;
    int largestGroupSize = 0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(EffectsUIData)
};

} // namespace Quorvane
