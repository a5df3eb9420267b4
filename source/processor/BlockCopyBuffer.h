#pragma once

#include <vector>

namespace Quorvane
{

/** Everything that copying one effect block captures: what a paste or a block move applies
    to another slot. Sequencer settings are normalised parameter values, so they paste back
    exactly whatever the parameter ranges are. */
struct BlockCopyBuffer
{
    struct Axis
    {
        float padValue = 0.0f;
        float divisions = 0.0f;
        float steps = 0.0f;
        float direction = 0.0f;
        // A fresh buffer switches the sequencers on when pasted.
        bool active = true;
        std::vector<float> stepValues;
    };

    float effectType = 0.0f;
    bool bypass = false;
    Axis x;
    Axis y;
    int viewMode = 0;
};

} // namespace Quorvane
