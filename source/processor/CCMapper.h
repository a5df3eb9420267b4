#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

namespace Quorvane
{

/** Binds MIDI controllers to parameters ("MIDI learn") and turns controller 85 into a trigger
    for the randomizer, which listens to this broadcaster.

    The map is a value tree edited on the message thread. The audio thread never reads it:
    every edit publishes an immutable snapshot of (parameter, controller) pairs through an
    atomic pointer, and the MIDI step works on whichever snapshot was current when it began.
    The audio thread marks the snapshot it is using; replaced snapshots are freed on the
    message thread once it no longer is. The MIDI step neither locks nor allocates, apart from
    what the parameters' own host notifications do. */
class CCMapper : public juce::ChangeBroadcaster
{
public:
    static const juce::String midiMapTag;        // "Quorvane_MIDI_MAP"
    static const juce::String ccValueProperty;   // "cc"
    static const juce::String mapFileExtension;  // "mpcc"
    static constexpr int randomizeController = 85;
    static constexpr int allNotesOffController = 123;

    explicit CCMapper(juce::AudioProcessorValueTreeState& parameters);
    ~CCMapper() override;

    //==============================================================================
    // Message thread

    /** Binds the parameter to the controller moved last (-1 before any, which matches none). */
    void mapLastCCToParameter(const juce::String& parameterID);
    void clearCCMapping(const juce::String& parameterID);

    /** Replaces the map when the element's tag is the map tag in any letter case; returns false
        and keeps the map otherwise. A parameter named twice keeps its first mapping. */
    bool loadMapFromXml(const juce::XmlElement& element);
    /** Reads a map file; false (map unchanged) when it is unreadable, not XML or not a map. */
    bool loadMapFromFile(const juce::File& file);
    /** Writes the map file; a failed write leaves an existing file untouched. */
    bool saveMapToFile(const juce::File& file) const;

    /** The map as XML (what map files and the host state hold); null if the map is invalid. */
    std::unique_ptr<juce::XmlElement> createMapXml() const;
    /** A copy of the map tree. */
    juce::ValueTree getMap() const;

    /** The controller moved last, apart from 85 and 123; -1 before any. */
    int getLastController() const noexcept { return lastController.load(std::memory_order_relaxed); }

    //==============================================================================
    // Audio thread

    /** The MIDI step of one block: applies the last value of every mapped controller and
        raises the randomize trigger. With holdForProgramChange the applied values are also kept
        so that they can be applied again on top of a program change that is loaded later. */
    void processMidi(const juce::MidiBuffer& midi, bool holdForProgramChange) noexcept;

    /** Forgets the held values; called when a new program change arrives. */
    void clearHeldValues() noexcept;

    //==============================================================================
    // Message thread, follow-ups of the audio thread's work

    /** Applies the held controller values again and forgets them. */
    void reapplyHeldValues();

    /** Sends the change message for a trigger the audio thread raised, if any. */
    void dispatchPendingTrigger();

    /** Frees snapshots the audio thread has stopped using. */
    void releaseRetiredSnapshots();

private:
    struct Mapping
    {
        juce::RangedAudioParameter* parameter;
        int controller;
    };

    struct Snapshot
    {
        int numMappings = 0;              // every child of the map, resolvable or not
        std::vector<Mapping> mappings;    // resolvable ones, by controller, then in map order
    };

    static constexpr int numControllers = 128;

    void publish();
    void releaseRetiredSnapshotsLocked();
    static void applyValues(const Snapshot& snapshot, const int* values) noexcept;

    juce::AudioProcessorValueTreeState& parameters;

    mutable juce::CriticalSection mapLock; // message thread and host state calls, never the audio thread
    juce::ValueTree map { midiMapTag };
    std::atomic<int> lastController { -1 };
    bool triggerLatched = false; // audio thread only

    std::atomic<bool> triggerPending { false };
    std::array<std::atomic<int>, numControllers> heldValues;

    std::atomic<const Snapshot*> currentSnapshot { nullptr };
    std::atomic<const Snapshot*> snapshotInUse { nullptr };
    std::unique_ptr<Snapshot> liveSnapshot;
    std::vector<std::unique_ptr<Snapshot>> retiredSnapshots;

    JUCE_DECLARE_NON_COPYABLE(CCMapper)
};

} // namespace Quorvane
