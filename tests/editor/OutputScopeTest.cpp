// The output display is fed from the audio thread through the processor's ring of (min, max)
// points; the editor's view takes them across to JUCE's visualiser, wired as the editor does.

#include "editor/views/OutputScopeView.h"
#include "processor/ScopeRing.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

/** A ring and the view that drains it. */
struct Scope
{
    Quorvane::ScopeRing ring;
    Quorvane::OutputScopeView view { [this](float* points, int capacity, bool& cleared) {
        return ring.take(points, capacity, cleared);
    } };
};

/** Bright pixels of the drawn display above and below its centre line. */
std::pair<int, int> traceAboveAndBelow(Quorvane::OutputScopeView& scope)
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
    const int ringPairs = (int) Quorvane::ScopeRing::ringSize / 2;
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
        Scope scope;
        const auto push = [&](int pairs, float low, float high) {
            std::vector<float> points;
            for (int i = 0; i < pairs; ++i)
                points.insert(points.end(), { low, high });
            for (size_t i = 0; i < points.size(); i += 64)
                scope.ring.push(points.data() + i, (int) std::min<size_t>(64, points.size() - i));
        };
        push(c.earlierPairs, -0.9f, -0.5f);
        push(c.laterPairs, 0.5f, 0.9f);
        scope.view.deliverPoints();

        const auto [above, below] = traceAboveAndBelow(scope.view);
        EXPECT_EQ(above > 0, c.expectAbove) << c.name << ": " << above;
        EXPECT_EQ(below > 0, c.expectBelow) << c.name << ": " << below;
    }
}

TEST(OutputScope, ClearingForgetsPointsNotYetShown)
{
    Scope scope;
    const float loud[] = { 0.5f, 0.9f };
    for (int i = 0; i < 200; ++i)
        scope.ring.push(loud, 2);
    scope.view.deliverPoints();
    ASSERT_NE(traceAboveAndBelow(scope.view), std::make_pair(0, 0));

    // A clear empties what is drawn as well as what waits in the ring.
    for (int i = 0; i < 200; ++i)
        scope.ring.push(loud, 2);
    scope.ring.clear();
    scope.view.deliverPoints();
    EXPECT_EQ(traceAboveAndBelow(scope.view), std::make_pair(0, 0));
}

} // namespace
