// The output display is fed from the audio thread through a ring of (min, max) points; the
// message thread moves them across to JUCE's visualiser.

#include "processor/OutputScope.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

/** Bright pixels of the drawn display above and below its centre line. */
std::pair<int, int> traceAboveAndBelow(Quorvane::OutputScope& scope)
{
    scope.setBounds(0, 0, 256, 80);
    const auto image = scope.createComponentSnapshot(scope.getLocalBounds());
    int above = 0, below = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt(x, y).getBrightness() > 0.5f && y != image.getHeight() / 2)
                (y < image.getHeight() / 2 ? above : below) += 1;
    return { above, below };
}

TEST(OutputScope, PointsPushedOnTheAudioSideReachTheDisplay)
{
    struct Case
    {
        const char* name;
        int earlierPairs; // pushed first, each spanning -0.9 .. -0.5
        int laterPairs;   // then pushed, each spanning 0.5 .. 0.9
        bool expectAbove, expectBelow;
    };
    const int ringPairs = (int) Quorvane::OutputScope::ringSize / 2;
    const Case cases[] = {
        { "nothing pushed", 0, 0, false, false },
        { "a display's worth", 0, 256, true, false },
        { "both signs on screen", 128, 128, true, true },
        // The reader fell behind by more than the ring: the oldest points are dropped whole
        // pairs at a time, and what remains is the newest.
        { "overrun of the ring", 3 * ringPairs + 1, 256, true, false },
    };

    for (const auto& c : cases)
    {
        Quorvane::OutputScope scope;
        const auto push = [&](int pairs, float low, float high) {
            std::vector<float> points;
            for (int i = 0; i < pairs; ++i)
                points.insert(points.end(), { low, high });
            for (size_t i = 0; i < points.size(); i += 64)
                scope.pushPoints(points.data() + i, (int) std::min<size_t>(64, points.size() - i));
        };
        push(c.earlierPairs, -0.9f, -0.5f);
        push(c.laterPairs, 0.5f, 0.9f);
        scope.deliverPoints();

        const auto [above, below] = traceAboveAndBelow(scope);
        EXPECT_EQ(above > 0, c.expectAbove) << c.name << ": " << above;
        EXPECT_EQ(below > 0, c.expectBelow) << c.name << ": " << below;
    }
}

TEST(OutputScope, ClearingForgetsPointsNotYetShown)
{
    Quorvane::OutputScope scope;
    const float loud[] = { 0.5f, 0.9f };
    for (int i = 0; i < 200; ++i)
        scope.pushPoints(loud, 2);
    scope.clearPoints();
    scope.deliverPoints();
    EXPECT_EQ(traceAboveAndBelow(scope), std::make_pair(0, 0));
}

} // namespace
