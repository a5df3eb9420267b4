#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace Quorvane
{

/** Headroom of every work buffer over the prepared block size: a host block up to this much
    longer than it announced is still rendered whole. */
constexpr int blockSlack = 32;

/** Runs render(start, length) over consecutive pieces of at most pieceLength samples that
    together cover n samples: how blocks longer than the work buffers are rendered. */
template <class Render>
void forEachPiece(int n, int pieceLength, Render&& render)
{
    for (int start = 0; start < n; start += pieceLength)
        render(start, juce::jmin(pieceLength, n - start));
}

/** The same over a buffer: render(piece, start) with each piece a view of all its channels. */
template <class Render>
void forEachPiece(juce::AudioBuffer<float>& buffer, int pieceLength, Render&& render)
{
    forEachPiece(buffer.getNumSamples(), pieceLength, [&buffer, &render](int start, int length) {
        juce::AudioBuffer<float> piece(buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, length);
        render(piece, start);
    });
}

} // namespace Quorvane
