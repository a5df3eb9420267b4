#pragma once

#include <juce_core/juce_core.h>

namespace Quorvane
{

/** The ids of one slot's twelve parameters, as hosts, state documents and MIDI maps know them
    ("x_ctl_0", "x_seq_steps_5", ...). */
struct SlotParameterIDs
{
    struct Sequencer
    {
        juce::String active, divisions, steps, direction;
    };

    explicit SlotParameterIDs(int slot)
        : x("x_ctl_" + juce::String(slot)),
          y("y_ctl_" + juce::String(slot)),
          type("fx_type_ctl_" + juce::String(slot)),
          bypass("bypass_" + juce::String(slot)),
          xSequence(sequencer("x_seq_", slot)),
          ySequence(sequencer("y_seq_", slot))
    {
    }

    /** Axis 0 is X, 1 is Y. */
    const juce::String& pad(int axis) const { return axis == 0 ? x : y; }
    const Sequencer& sequence(int axis) const { return axis == 0 ? xSequence : ySequence; }

    juce::String x, y, type, bypass;
    Sequencer xSequence, ySequence;

private:
    static Sequencer sequencer(const juce::String& prefix, int slot)
    {
        const juce::String n(slot);
        return { prefix + "active_" + n, prefix + "divisions_" + n, prefix + "steps_" + n, prefix + "direction_" + n };
    }
};

} // namespace Quorvane
