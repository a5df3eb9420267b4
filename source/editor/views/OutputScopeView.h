#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

#include <functional>

namespace Quorvane
{

/** The output display: JUCE's visualiser, 256 levels each drawn from one (min, max) pair of
    points. Its timer asks the source for the points that arrived since the last time and
    redraws only when some did; with no audio running it costs nothing. */
class OutputScopeView : public juce::AudioVisualiserComponent
{
public:
    /** Copies up to capacity new points into points and returns how many; sets cleared when the
        display must start again. Called on the message thread until it returns fewer than
        capacity. */
    using PointSource = std::function<int(float* points, int capacity, bool& cleared)>;

    explicit OutputScopeView(PointSource source);

    /** Takes the source's new points into the display; what the timer does. */
    void deliverPoints();

private:
    void timerCallback() override { deliverPoints(); }

    PointSource source;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(OutputScopeView)
};

} // namespace Quorvane
