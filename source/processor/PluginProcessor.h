#pragma once

#include "processor/CCMapper.h"
#include "persistence/PresetsManager.h"
#include "processor/BlockCopyBuffer.h"
#include "processor/CarriedPlayHead.h"
#include "processor/DCFilter.h"
#include "processor/EffectBlock.h"
#include "processor/OffsetPlayHead.h"
#include "processor/ScopeRing.h"
#include "processor/SlotParameterIDs.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

namespace Quorvane
{

class PluginProcessor : public juce::AudioProcessor
{
public:
    static constexpr int numBlocks = 6;
    static constexpr int numSteps = 16;

    PluginProcessor();
    ~PluginProcessor() override;

    //==============================================================================
    void prepareToPlay(double sampleRate, int samplesPerBlock) override;
    void releaseResources() override {}
    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;
    void processBlock(juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using AudioProcessor::processBlock;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    const juce::String getName() const override { return "Quorvane"; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return "Default"; }
    void changeProgramName(int, const juce::String&) override {}

    //==============================================================================
    // State document
    void getStateInformation(juce::MemoryBlock& destData) override;
    void setStateInformation(const void* data, int sizeInBytes) override;
    std::unique_ptr<juce::XmlElement> saveState(bool includeMidiMap, bool includeViewModes) const;
    void restoreState(juce::XmlElement* element, bool loadMidiMap, bool loadViewModes);
    static juce::String getSequenceXMLid(int block, int axis);

    /** While the audio is not running (no block since the last prepareToPlay), the next block
        starts the master gains, the mix and the selected effects' control glides on their
        current values instead of gliding there. A restore does this itself; a change while the
        audio runs glides as designed. */
    void startFromCurrentValues() noexcept;
    static juce::String serializeSequenceData(const float* values, int count);

    //==============================================================================
    // Presets and program changes (message thread)

    /** Loads a preset file: restores it, prepares every effect again and shows every block's
        pad. Files that are missing, unreadable or not a state document change nothing. */
    bool loadPresetFile(const juce::File& file);

    /** Saves the state as the default preset, which then becomes the current preset. */
    bool saveCurrentStateAsDefault();

    /** Applies the program change that processBlock recorded, if any. As a preset load
        (asPresetLoad, the editor's way) or as a plain restore that neither prepares the effects
        again nor touches the view modes (without an editor). Controller values that arrived
        with or after the program change are applied again on top of the loaded state. */
    bool applyPendingProgramChange(bool asPresetLoad);

    /** Work the audio thread leaves for the message thread: a program change when no editor is
        open to take it, and the randomize trigger. Runs on a timer; programs without a message
        loop (the offline renderer, tests) call it between blocks. */
    void dispatchDeferredMidi();

    //==============================================================================
    static const juce::String pluginStateTag;
    static const juce::String savedStateTag;
    static const juce::String sequenceTreeTag;
    static const juce::String metadataTag;
    static const juce::String presetNamePropertyID;
    static const juce::String viewModesPropertyID;
    static const juce::String globalAmpInParamID;
    static const juce::String globalAmpOutParamID;
    static const juce::String globalDryWetParamID;

    static juce::String getDecibelsParameterText(float value, int maximumStringLength);
    static juce::String getPercentParameterText(float value, int maximumStringLength);

    struct ParameterRamp
    {
        std::atomic<float>* value = nullptr;
        juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> smoother { 1.0f };
        juce::AudioBuffer<float> ramp { 1, 0 };

        // While the smoother rests, the block's value is kept as one number instead of a ramp.
        bool constant = true;
        float constantValue = 1.0f;

        // The gain of the last level in dB: pow() per block costs more than a short block's
        // samples.
        float decibels = 0.0f, gain = 1.0f;
        float gainOf(float dB) noexcept;

        void prepare(double sampleRate, int samplesPerBlock);
        /** Puts the smoother on target at once. */
        void snap(float target) noexcept { smoother.setCurrentAndTargetValue(target); }
        /** Sets the target and takes the next n smoother values: into the ramp buffer while it
            moves, otherwise into constantValue. */
        void advance(float target, int n);
    };

    //==============================================================================
    // Members other parts of the plug-in read and write, and on which threads:
    //  - The audio thread (processBlock) owns the effect chain, the DC filter, the ramps and the
    //    work buffers. Of the rest it reads the parameters' values and the step rows, and writes
    //    the played steps, the pending program, the output display's ring and mapped controllers'
    //    parameters and the randomize trigger (through the CC mapper). It never allocates, locks
    //    or touches files.
    //  - prepareToPlay runs on whichever thread the host likes, never during processBlock; the
    //    message thread's preset loads suspend processing around their restore and prepare.
    //  - Hosts save and restore the state on any thread: what a restore writes and others read
    //    is atomic (step rows, view modes, their changed flags) or guarded (the preset name, the
    //    CC map).
    //  - Everything else (the clipboard, the randomizer locks, the program list, the settings
    //    file, the CC map's edits, the deferred MIDI work) belongs to the message thread.

    /** The copy/paste clipboard of the blocks; lives here so that it survives the editor. */
    BlockCopyBuffer blockCopyBuffer;

    juce::AudioProcessorValueTreeState parameters;

    /** Each slot's parameter ids, by slot. */
    const std::vector<SlotParameterIDs> slotIDs;

    ParameterRamp inputGain, outputGain, dryWet;
    juce::AudioBuffer<float> dryBuffer { 2, 0 };
    std::unique_ptr<EffectChain> effectChain;

    std::vector<std::array<std::atomic<float>, numSteps>> xSequenceData, ySequenceData;
    DCFilter dcFilter;
    std::atomic<int> xCurrentSteps[numBlocks] {};
    std::atomic<int> yCurrentSteps[numBlocks] {};

    PresetsManager presetsManager;

    std::atomic<bool> pendingProgramChange { false };
    std::atomic<int> pendingProgram { -1 };
    juce::StringArray programChangeList;
    CCMapper ccMapper { parameters };

    std::atomic<bool> sequencesChanged { false };
    /** What each slot's square shows in the editor, kept with the state: 0 the pad, 1 the X
        steps, 2 the Y steps. The editor names them (its block view's ViewMode). */
    static constexpr int numViewModes = 3;
    /** Atomic: a host may restore the state on any thread while the editor's timer reads them. */
    std::atomic<int> viewModes[numBlocks] {};
    std::atomic<bool> viewModesChanged { false };
    std::vector<bool> randomizerLocks = std::vector<bool>(numBlocks, false);

    /** The output display's points; the editor's view drains them. */
    ScopeRing scopeRing;
    juce::AudioBuffer<float> monoMixBuffer { 1, 0 };

    double currentSampleRate = 44100.0;
    int currentBlockSize = 512;

    /** Per-user settings (the editor size, the factory bank version installed). */
    std::unique_ptr<juce::PropertiesFile> settingsFile;
    static juce::PropertiesFile::Options getSettingsFileOptions();

private:
    /** Feeds the output display one (minimum, maximum) pair per 32 samples: the display shows
        the same ranges as when every sample is pushed, at a fraction of the cost. */
    struct ScopeFeed
    {
        float low = 0.0f, high = 0.0f;
        int count = 0;
        void push(ScopeRing& scope, const float* samples, int n);
    };

    void readInput(juce::AudioBuffer<float>& buffer, int numChannels, int n);
    void mixOutput(juce::AudioBuffer<float>& buffer, int numChannels, int n);
    void renderPiece(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, juce::AudioPlayHead* head);
    void publishPlayedSteps() noexcept;
    void renderSlots(juce::AudioBuffer<float>& buffer, juce::AudioPlayHead* head);
    void readProgramChange(const juce::MidiBuffer& midi) noexcept;
    void loadStartupPreset();
    /** Makes the twelve parameters of slot n and the effect block that reads them. */
    void addSlotParameters(int n);
    /** Makes the input, output and dry/wet parameters. */
    void addMasterParameters();

    // The pieces of a state document, each applied on its own by restoreState.
    void restoreParameters(const juce::ValueTree& parameterTree);
    void restoreSequences(const juce::ValueTree& sequenceTree);
    void restoreMidiMap(const juce::XmlElement& document);
    void restoreViewModes(const juce::ValueTree& document);

    /** See startFromCurrentValues. */
    std::atomic<bool> processedSincePrepare { false };
    std::atomic<bool> snapPending { false };
    void snapToState() noexcept;

    /** Polls for the audio thread's deferred MIDI work; the audio thread itself never posts
        messages, as posting takes a lock and may allocate. */
    struct DeferredMidiTimer : juce::Timer
    {
        explicit DeferredMidiTimer(PluginProcessor& p) : processor(p) {}
        void timerCallback() override { processor.dispatchDeferredMidi(); }
        PluginProcessor& processor;
    };

    /** Wakes the warm-up thread when a block's type is set from the message thread; changes
        made on the audio thread are found by its poll, as waking it takes a lock. */
    struct TypeChangeListener : juce::AudioProcessorParameter::Listener
    {
        explicit TypeChangeListener(PluginProcessor& p) : processor(p) {}
        void parameterValueChanged(int, float) override;
        void parameterGestureChanged(int, bool) override {}
        PluginProcessor& processor;
    };

    CarriedPlayHead carriedPlayHead; // between the host and every reader of the position
    OffsetPlayHead offsetPlayHead;
    ScopeFeed scopeFeed;
    TypeChangeListener typeChangeListener { *this };
    DeferredMidiTimer deferredMidiTimer { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PluginProcessor)
};

} // namespace Quorvane
