/*
 * Feeds the visualiser from a point source, drained in chunks of 64 per call with clears applied
 * as requested; repaints only when something arrived.
 */
#include "editor/views/OutputScopeView.h"

namespace Quorvane
{

OutputScopeView::OutputScopeView(PointSource pointSource)
    : juce::AudioVisualiserComponent(1), source(std::move(pointSource))
{
    setBufferSize(256);
    setSamplesPerBlock(2);
}

void OutputScopeView::deliverPoints()
{
    float chunk[64];
    bool changed = false;
    for (;;)
    {
        bool cleared = false;
        const int n = source(chunk, (int) std::size(chunk), cleared);
        if (cleared)
        {
            clear();
            changed = true;
        }
        if (n > 0)
        {
            const float* channel[] = { chunk };
            pushBuffer(channel, 1, n);
            changed = true;
        }
        // A short chunk means the source is drained; a full chunk may leave more points waiting.
        if (n < (int) std::size(chunk))
            break;
    }
    if (changed)
        repaint();
}

} // namespace Quorvane
