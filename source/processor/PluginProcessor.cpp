#include "processor/PluginProcessor.h"

#include "dsp/BlockPieces.h"
#include "dsp/EffectTypes.h"
#include "dsp/HotLoop.h"
#include "editor/PluginEditor.h"
#include "persistence/ProgramChangeManager.h"
#include "persistence/XmlFiles.h"

#include <cstring>

namespace Quorvane
{

const juce::String PluginProcessor::pluginStateTag { "Quorvane" };
const juce::String PluginProcessor::savedStateTag { "Quorvane_Saved_Data" };
const juce::String PluginProcessor::sequenceTreeTag { "SequenceData" };
const juce::String PluginProcessor::metadataTag { "Metadata" };
const juce::String PluginProcessor::presetNamePropertyID { "Preset_Name" };
const juce::String PluginProcessor::viewModesPropertyID { "View_Mode_" };
const juce::String PluginProcessor::globalAmpInParamID { "Input_Amp" };
const juce::String PluginProcessor::globalAmpOutParamID { "Output_Amp" };
const juce::String PluginProcessor::globalDryWetParamID { "Dry_Wet" };

namespace
{
    constexpr int parameterVersion = 1;

    juce::String onOffText(float v, int) { return v > 0.5f ? "ON" : "OFF"; }
    juce::String rateText(float v, int) { return "1/" + juce::String(juce::roundToInt(v)); }

    juce::String integerText(float v, int maximumStringLength)
    {
        if (maximumStringLength < 2)
            return {};
        return juce::String(juce::roundToInt(v)).substring(0, maximumStringLength - 1);
    }

    juce::String directionText(float v, int)
    {
        switch (juce::roundToInt(v))
        {
            case 0: return "-->";
            case 1: return "<--";
            case 2: return "???";
            default: return {};
        }
    }

    using StringFromValue = std::function<juce::String(float, int)>;

    std::unique_ptr<juce::AudioParameterFloat> makeParameter(const juce::String& id, const juce::String& name,
                                                             juce::NormalisableRange<float> range, float defaultValue,
                                                             StringFromValue text = {}, const juce::String& label = {})
    {
        auto attributes = juce::AudioParameterFloatAttributes().withLabel(label);
        if (text)
            attributes = attributes.withStringFromValueFunction(std::move(text));
        return std::make_unique<juce::AudioParameterFloat>(juce::ParameterID { id, parameterVersion }, name, range,
                                                           defaultValue, attributes);
    }

    std::vector<SlotParameterIDs> makeSlotIDs()
    {
        std::vector<SlotParameterIDs> ids;
        for (int n = 0; n < PluginProcessor::numBlocks; ++n)
            ids.emplace_back(n);
        return ids;
    }

    /** Gain of a decibel value; the zero branch lies below the parameters' range. */
    float decibelsToGain(float dB) { return dB > -100.0f ? std::pow(10.0f, 0.05f * dB) : 0.0f; }

    /** JSON of a state document, which holds flat arrays of short numbers only. JUCE's parser
        recurses once per bracket and overflows on long runs of digits, so text with more than a
        few brackets or with a run of 19 digits is refused before it reaches the parser. */
    juce::var parseFlatJson(const juce::String& text)
    {
        int brackets = 0, digits = 0;
        for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        {
            digits = p.isDigit() ? digits + 1 : 0;
            if (digits > 18 || ((*p == '[' || *p == '{') && ++brackets > 4))
                return {};
        }
        return juce::JSON::parse(text);
    }

    /** False for NaN, infinities and absurd magnitudes ("nan" and "1e999" parse as numbers). */
    bool isUsableNumber(const juce::var& value)
    {
        const auto number = (double) value;
        return std::isfinite(number) && std::abs(number) < 1.0e9;
    }

    double finiteNumber(const juce::var& value, double fallback)
    {
        return isUsableNumber(value) ? (double) value : fallback;
    }
} // namespace

juce::String PluginProcessor::getDecibelsParameterText(float value, int)
{
    if (value <= -70.0f)
        return "-INF dB";
    return (value >= 0.0f ? "+" : "") + juce::String(value, 2) + " dB";
}

juce::String PluginProcessor::getPercentParameterText(float value, int)
{
    return juce::String(value, 2) + " %";
}

//==============================================================================
PluginProcessor::PluginProcessor()
    : AudioProcessor(BusesProperties()
                         .withInput("Input", juce::AudioChannelSet::stereo(), true)
                         .withOutput("Output", juce::AudioChannelSet::stereo(), true)),
      parameters(*this, nullptr),
      slotIDs(makeSlotIDs()),
      xSequenceData(numBlocks),
      ySequenceData(numBlocks)
{
    // Parameter order is fixed (hosts address parameters by index): the six slots, then the
    // master controls.
    effectChain = std::make_unique<EffectChain>();
    effectChain->blocks.reserve(numBlocks);
    for (int n = 0; n < numBlocks; ++n)
        addSlotParameters(n);
    addMasterParameters();
    parameters.state = juce::ValueTree(pluginStateTag);

    for (int n = 0; n < numBlocks; ++n)
    {
        for (int k = 0; k < numSteps; ++k)
        {
            xSequenceData[(size_t) n][(size_t) k] = 0.0f;
            ySequenceData[(size_t) n][(size_t) k] = 0.0f;
        }
        xCurrentSteps[n] = 0;
        yCurrentSteps[n] = 0;
    }

    PresetsManager::createFolders();
    settingsFile = xmlfiles::openPropertiesFile(getSettingsFileOptions());
    // Once per bank version and user: every later instance only compares two numbers.
    FactoryBank::embedded().installIfNewer(PresetsManager::getPresetsFolder(), *settingsFile);
    programChangeList = ProgramChangeManager::createProgramList();
    loadStartupPreset();

    deferredMidiTimer.startTimer(20);
    for (const auto& ids : slotIDs)
        parameters.getParameter(ids.type)->addListener(&typeChangeListener);
}

void PluginProcessor::addSlotParameters(int n)
{
    using Range = juce::NormalisableRange<float>;

    // What the slot's effect block reads, filled as the parameters are made.
    struct SlotValues
    {
        std::atomic<float>* x = nullptr;
        std::atomic<float>* y = nullptr;
        std::atomic<float>* type = nullptr;
        std::atomic<float>* bypass = nullptr;
        EffectBlock::SequenceParamPointers xSequence, ySequence;
    } values;

    struct BlockParameter
    {
        const juce::String& id;
        const char* name;
        Range range;
        float defaultValue;
        StringFromValue text;
        std::atomic<float>** value;
    };

    const auto& ids = slotIDs[(size_t) n];
    const BlockParameter blockParameters[] = {
        { ids.x, "X", Range(0.0f, 1.0f, 0.001f), 0.0f, {}, &values.x },
        { ids.y, "Y", Range(0.0f, 1.0f, 0.001f), 0.0f, {}, &values.y },
        { ids.type, "Type", Range(0.0f, (float) (numEffectTypes - 1), 1.0f), 0.0f, integerText, &values.type },
        { ids.bypass, "Bypass", Range(0.0f, 1.0f, 1.0f), 0.0f, onOffText, &values.bypass },
        { ids.xSequence.active, "X Seq Active", Range(0.0f, 1.0f, 1.0f), 0.0f, onOffText, &values.xSequence.active },
        { ids.xSequence.divisions, "X Seq Rate", Range(1.0f, 16.0f, 1.0f), 16.0f, rateText,
          &values.xSequence.divisions },
        { ids.xSequence.steps, "X Seq Steps", Range(2.0f, 16.0f, 1.0f), 16.0f, integerText, &values.xSequence.steps },
        { ids.xSequence.direction, "X Seq Direction", Range(0.0f, 2.0f, 1.0f), 0.0f, directionText,
          &values.xSequence.direction },
        { ids.ySequence.active, "Y Seq Active", Range(0.0f, 1.0f, 1.0f), 0.0f, onOffText, &values.ySequence.active },
        { ids.ySequence.divisions, "Y Seq Rate", Range(1.0f, 16.0f, 1.0f), 16.0f, rateText,
          &values.ySequence.divisions },
        { ids.ySequence.steps, "Y Seq Steps", Range(2.0f, 16.0f, 1.0f), 16.0f, integerText, &values.ySequence.steps },
        { ids.ySequence.direction, "Y Seq Direction", Range(0.0f, 2.0f, 1.0f), 0.0f, directionText,
          &values.ySequence.direction },
    };

    const juce::String prefix = "FX " + juce::String(n + 1) + " ";
    for (const auto& bp : blockParameters)
    {
        parameters.createAndAddParameter(makeParameter(bp.id, prefix + bp.name, bp.range, bp.defaultValue, bp.text));
        *bp.value = parameters.getRawParameterValue(bp.id);
    }

    effectChain->typeParameters.push_back(values.type);
    effectChain->blocks.emplace_back(values.x, values.y, values.bypass, values.xSequence, values.ySequence);
}

void PluginProcessor::addMasterParameters()
{
    using Range = juce::NormalisableRange<float>;
    parameters.createAndAddParameter(makeParameter(globalAmpInParamID, "Input Amp", Range(-70.0f, 6.0f, 0.001f, 1.5f),
                                                   0.0f, getDecibelsParameterText, "dB"));
    parameters.createAndAddParameter(makeParameter(globalAmpOutParamID, "Output Amp", Range(-70.0f, 6.0f, 0.001f, 1.5f),
                                                   0.0f, getDecibelsParameterText, "dB"));
    parameters.createAndAddParameter(makeParameter(globalDryWetParamID, "Dry/Wet", Range(0.0f, 100.0f, 0.1f, 1.0f),
                                                   100.0f, getPercentParameterText, "%"));
    inputGain.value = parameters.getRawParameterValue(globalAmpInParamID);
    outputGain.value = parameters.getRawParameterValue(globalAmpOutParamID);
    dryWet.value = parameters.getRawParameterValue(globalDryWetParamID);
}

PluginProcessor::~PluginProcessor()
{
    for (const auto& ids : slotIDs)
        parameters.getParameter(ids.type)->removeListener(&typeChangeListener);

    if (settingsFile != nullptr)
        settingsFile->saveIfNeeded();
}

juce::PropertiesFile::Options PluginProcessor::getSettingsFileOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Quorvane";
    options.filenameSuffix = ".prefs";
   #if JUCE_LINUX
    // JUCE would put the folder straight into the home directory; ~/.config is where Linux
    // applications keep their settings.
    options.folderName = ".config/Velmor_Sonics";
   #else
    options.folderName = "Velmor_Sonics";
   #endif
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    return options;
}

void PluginProcessor::TypeChangeListener::parameterValueChanged(int, float)
{
    if (juce::MessageManager::existsAndIsCurrentThread())
        processor.effectChain->warmUp.wake();
}

//==============================================================================
bool PluginProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();
    if (in.isDisabled() || out.isDisabled())
        return false;
    if (out != juce::AudioChannelSet::stereo())
        return false;
    return in == out;
}

void PluginProcessor::ParameterRamp::prepare(double sampleRate, int samplesPerBlock)
{
    smoother.reset((int) std::floor(0.06 * sampleRate));
    smoother.setCurrentAndTargetValue(smoother.getTargetValue());
    ramp.setSize(1, samplesPerBlock + blockSlack, false, false, false);
}

float PluginProcessor::ParameterRamp::gainOf(float dB) noexcept
{
    if (dB != decibels)
    {
        decibels = dB;
        gain = decibelsToGain(dB);
    }
    return gain;
}

void PluginProcessor::ParameterRamp::advance(float target, int n)
{
    smoother.setTargetValue(target);
    constant = ! smoother.isSmoothing();
    if (constant)
    {
        constantValue = smoother.getTargetValue();
        return;
    }
    auto* r = ramp.getWritePointer(0);
    for (int i = 0; i < n; ++i)
        r[i] = smoother.getNextValue();
}

void PluginProcessor::prepareToPlay(double sampleRate, int samplesPerBlock)
{
    currentSampleRate = sampleRate;
    currentBlockSize = samplesPerBlock;
    carriedPlayHead.prepare(sampleRate);

    effectChain->prepare(sampleRate, samplesPerBlock);

    dcFilter.prepare(sampleRate);

    processedSincePrepare.store(false);
    dryWet.prepare(sampleRate, samplesPerBlock);
    inputGain.prepare(sampleRate, samplesPerBlock);
    outputGain.prepare(sampleRate, samplesPerBlock);

    dryBuffer.setSize(2, samplesPerBlock + blockSlack, false, false, false);
    scopeRing.clear();
    scopeFeed = {};
    monoMixBuffer.setSize(1, samplesPerBlock + blockSlack, false, false, false);

    // The audio thread's first writes must not fault these in.
    for (const auto* work : { &dryBuffer, &monoMixBuffer, &dryWet.ramp, &inputGain.ramp, &outputGain.ramp })
        makeBufferResident(*work);
}

void PluginProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;

    // Rendering offline, nobody waits for this block in real time, but everybody waits for the
    // whole render: a newly selected effect is made resident here at once rather than faulted
    // in page by page while the background warm-up catches up.
    if (isNonRealtime() && ! effectChain->warmUp.isSettled())
        effectChain->warmUp.warmNow();
    processedSincePrepare.store(true, std::memory_order_relaxed);
    if (snapPending.exchange(false, std::memory_order_acq_rel))
        snapToState();

    const int numIn = getTotalNumInputChannels();
    const int numOut = getTotalNumOutputChannels();
    const int n = buffer.getNumSamples();
    for (int c = numIn; c < numOut; ++c)
        buffer.clear(c, 0, n);

    // The work buffers hold the prepared block size and its slack: longer host blocks are rendered in
    // pieces, each seeing the host position of its first sample.
    auto* head = carriedPlayHead.beginBlock(getPlayHead(), n);
    const int pieceLength = juce::jmax(1, currentBlockSize);
    if (n <= pieceLength + blockSlack)
    {
        renderPiece(buffer, midi, head);
        return;
    }

    offsetPlayHead.host = head;
    juce::MidiBuffer noMidi;
    forEachPiece(buffer, pieceLength, [&](juce::AudioBuffer<float>& piece, int start) {
        offsetPlayHead.offset = start;
        renderPiece(piece, start == 0 ? midi : noMidi, head != nullptr ? &offsetPlayHead : nullptr);
    });
}

void PluginProcessor::snapToState() noexcept
{
    inputGain.snap(inputGain.gainOf(inputGain.value->load(std::memory_order_relaxed)));
    outputGain.snap(outputGain.gainOf(outputGain.value->load(std::memory_order_relaxed)));
    dryWet.snap(dryWet.value->load(std::memory_order_relaxed) * 0.01f);
    // Only the selected effects: one selected later glides from its reset as a switch does.
    for (size_t b = 0; b < effectChain->blocks.size(); ++b)
    {
        auto& block = effectChain->blocks[b];
        const float type = effectChain->typeParameters[b]->load(std::memory_order_relaxed);
        if (! block.isIdle(type))
            block.effects[(size_t) EffectBlock::typeIndex(type)]->snapControls();
    }
}

void PluginProcessor::renderPiece(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi,
                                         juce::AudioPlayHead* head)
{
    const int n = buffer.getNumSamples();
    const int numChannels = juce::jmin(buffer.getNumChannels(), 2);

    readInput(buffer, numChannels, n);

    // Program change, then controllers: parameters set here are heard in this block.
    readProgramChange(midi);
    ccMapper.processMidi(midi, pendingProgramChange.load());

    publishPlayedSteps();
    renderSlots(buffer, head);

    dcFilter.process(buffer.getArrayOfWritePointers(), numChannels, n);
    mixOutput(buffer, numChannels, n);
}

void PluginProcessor::publishPlayedSteps() noexcept
{
    // The steps the previous block played, for the editor.
    for (int b = 0; b < numBlocks; ++b)
    {
        const auto& sequencers = effectChain->blocks[(size_t) b].sequencers;
        xCurrentSteps[b].store(sequencers[0].currentStep, std::memory_order_relaxed);
        yCurrentSteps[b].store(sequencers[1].currentStep, std::memory_order_relaxed);
    }
}

namespace
{
    /** A running sequencer's steps as the editor last set them; a stopped one reads none. */
    void copyRunningSteps(const std::array<std::atomic<float>, PluginProcessor::numSteps>& source, std::vector<float>& steps,
                          const std::atomic<float>* active) noexcept
    {
        if (active->load(std::memory_order_relaxed) > 0.5f)
            for (size_t k = 0; k < source.size(); ++k)
                steps[k] = juce::jlimit(0.0f, 1.0f, source[k].load(std::memory_order_relaxed));
    }
} // namespace

void PluginProcessor::renderSlots(juce::AudioBuffer<float>& buffer, juce::AudioPlayHead* head)
{
    for (int b = 0; b < numBlocks; ++b)
    {
        auto& block = effectChain->blocks[(size_t) b];
        const float type = effectChain->typeParameters[(size_t) b]->load(std::memory_order_relaxed);
        if (block.isIdle(type))
            continue;
        copyRunningSteps(xSequenceData[(size_t) b], block.sequencers[0].steps, block.xSequenceParams.active);
        copyRunningSteps(ySequenceData[(size_t) b], block.sequencers[1].steps, block.ySequenceParams.active);
        block.render(buffer, type, head);
    }
}

QUORVANE_HOT_LOOP void PluginProcessor::readInput(juce::AudioBuffer<float>& buffer, int numChannels, int n)
{
    // A sample that is not finite, or too loud to be audio, comes from a broken plug-in or host
    // upstream: it is heard as silence, before any effect can keep it in its memory (one NaN
    // would stay in a filter for good). The dry copy is taken before the input gain; all in one
    // pass.
    constexpr float loudest = 1024.0f; // +60 dBFS
    inputGain.advance(inputGain.gainOf(inputGain.value->load(std::memory_order_relaxed)), n);
    const float* ramp = inputGain.ramp.getReadPointer(0);
    const float gain = inputGain.constantValue;
    for (int c = 0; c < numChannels; ++c)
    {
        float* __restrict samples = buffer.getWritePointer(c);
        float* __restrict dry = dryBuffer.getWritePointer(c);
        if (inputGain.constant)
        {
            for (int i = 0; i < n; ++i)
            {
                const float x = std::abs(samples[i]) <= loudest ? samples[i] : 0.0f;
                dry[i] = x;
                samples[i] = x * gain;
            }
        }
        else
        {
            for (int i = 0; i < n; ++i)
            {
                const float x = std::abs(samples[i]) <= loudest ? samples[i] : 0.0f;
                dry[i] = x;
                samples[i] = x * ramp[i];
            }
        }
    }
}

namespace
{
    // Equal-power crossfade with a polynomial cosine.
    float cosinePolynomial(float x) { return (0.03705f * x * x - 0.4967f) * x * x + 1.0f; }
    float wetGainOf(float w) { return cosinePolynomial((float) ((1.0 - (double) w) * 1.5707963267948966)); }
    float dryGainOf(float w) { return cosinePolynomial((float) ((double) w * 1.5707963267948966)); }

    /** Output gain and mix of both channels and their mean for the display, in one pass; gain
        and mix give the values at sample i (a constant or a ramp). */
    template <typename Gain, typename Mix>
    [[gnu::always_inline]] inline void mixChannels(float* const* wet, const float* const* dry, int numChannels, float* mono, int n, Gain gain, Mix mix)
    {
        float* __restrict out = mono;
        if (numChannels == 2)
        {
            float* __restrict left = wet[0];
            float* __restrict right = wet[1];
            const float* __restrict dryLeft = dry[0];
            const float* __restrict dryRight = dry[1];
            for (int i = 0; i < n; ++i)
            {
                const float g = gain(i);
                const auto [wetGain, dryGain] = mix(i);
                const float l = wetGain * (g * left[i]) + dryGain * dryLeft[i];
                const float r = wetGain * (g * right[i]) + dryGain * dryRight[i];
                left[i] = l;
                right[i] = r;
                out[i] = (l + r) * 0.5f;
            }
        }
        else if (numChannels == 1)
        {
            float* __restrict left = wet[0];
            const float* __restrict dryLeft = dry[0];
            for (int i = 0; i < n; ++i)
            {
                const auto [wetGain, dryGain] = mix(i);
                out[i] = left[i] = wetGain * (gain(i) * left[i]) + dryGain * dryLeft[i];
            }
        }
        else
        {
            std::fill(mono, mono + n, 0.0f);
        }
    }
} // namespace

QUORVANE_HOT_LOOP void PluginProcessor::mixOutput(juce::AudioBuffer<float>& buffer, int numChannels, int n)
{
    outputGain.advance(outputGain.gainOf(outputGain.value->load(std::memory_order_relaxed)), n);
    dryWet.advance(dryWet.value->load(std::memory_order_relaxed) * 0.01f, n);

    float* const* wet = buffer.getArrayOfWritePointers();
    const float* const* dry = dryBuffer.getArrayOfReadPointers();
    float* mono = monoMixBuffer.getWritePointer(0);
    const float* gainRamp = outputGain.ramp.getReadPointer(0);
    float* mixRamp = dryWet.ramp.getWritePointer(0);
    const auto constantGain = [g = outputGain.constantValue](int) { return g; };
    const auto movingGain = [gainRamp](int i) { return gainRamp[i]; };

    if (dryWet.constant)
    {
        const float w = juce::jlimit(0.0f, 1.0f, dryWet.constantValue);
        const auto constantMix = [gains = std::pair { wetGainOf(w), dryGainOf(w) }](int) { return gains; };
        if (outputGain.constant)
            mixChannels(wet, dry, numChannels, mono, n, constantGain, constantMix);
        else
            mixChannels(wet, dry, numChannels, mono, n, movingGain, constantMix);
    }
    else
    {
        juce::FloatVectorOperations::clip(mixRamp, mixRamp, 0.0f, 1.0f, n);
        const auto movingMix = [mixRamp](int i) { return std::pair { wetGainOf(mixRamp[i]), dryGainOf(mixRamp[i]) }; };
        if (outputGain.constant)
            mixChannels(wet, dry, numChannels, mono, n, constantGain, movingMix);
        else
            mixChannels(wet, dry, numChannels, mono, n, movingGain, movingMix);
    }

    scopeFeed.push(scopeRing, mono, n);
}

namespace
{
    /** Lowest and highest of a whole display point's 32 samples, as a tree of vector minima (a
        plain loop stays scalar: the compiler may not reorder float minima without fast-math). */
    [[gnu::always_inline]] inline std::pair<float, float> rangeOf32(const float* samples) noexcept
    {
        using Float8 = float __attribute__((vector_size(32)));
        // Four registers loaded one by one: copied as an array, they went through the stack in
        // halves, and reading whole registers back from half-width stores stalls.
        Float8 v0, v1, v2, v3;
        std::memcpy(&v0, samples, sizeof v0);
        std::memcpy(&v1, samples + 8, sizeof v1);
        std::memcpy(&v2, samples + 16, sizeof v2);
        std::memcpy(&v3, samples + 24, sizeof v3);
        const Float8 low01 = v0 < v1 ? v0 : v1, low23 = v2 < v3 ? v2 : v3;
        const Float8 high01 = v0 > v1 ? v0 : v1, high23 = v2 > v3 ? v2 : v3;
        Float8 lows = low01 < low23 ? low01 : low23, highs = high01 > high23 ? high01 : high23;
        // Across the lanes by halves, quarters and pairs: every lane ends with the extremes.
        using Lanes = int __attribute__((vector_size(32)));
        for (const Lanes swap : { Lanes { 4, 5, 6, 7, 0, 1, 2, 3 }, Lanes { 2, 3, 0, 1, 6, 7, 4, 5 },
                                  Lanes { 1, 0, 3, 2, 5, 4, 7, 6 } })
        {
            const Float8 otherLows = __builtin_shuffle(lows, swap), otherHighs = __builtin_shuffle(highs, swap);
            lows = otherLows < lows ? otherLows : lows;
            highs = otherHighs > highs ? otherHighs : highs;
        }
        const float low = lows[0], high = highs[0];
        return { low, high };
    }
} // namespace

QUORVANE_HOT_LOOP void PluginProcessor::ScopeFeed::push(ScopeRing& scope, const float* samples, int n)
{
    constexpr int samplesPerPoint = 32; // rangeOf32's
    // The display takes the points of a block in a few calls rather than two per point.
    float points[64];
    int numPoints = 0;
    const auto flush = [&] {
        if (numPoints > 0)
            scope.push(points, numPoints);
        numPoints = 0;
    };

    int i = 0;
    while (i < n)
    {
        const int len = juce::jmin(samplesPerPoint - count, n - i);
        if (len == samplesPerPoint)
        {
            std::tie(low, high) = rangeOf32(samples + i);
        }
        else
        {
            if (count == 0)
                low = high = samples[i];
            for (int k = i; k < i + len; ++k)
            {
                low = samples[k] < low ? samples[k] : low;
                high = samples[k] > high ? samples[k] : high;
            }
        }
        count += len;
        i += len;
        if (count == samplesPerPoint)
        {
            points[numPoints++] = low;
            points[numPoints++] = high;
            count = 0;
            if (numPoints == (int) std::size(points))
                flush();
        }
    }
    flush();
}

//==============================================================================
juce::AudioProcessorEditor* PluginProcessor::createEditor()
{
    return new PluginEditor(*this);
}

//==============================================================================
juce::String PluginProcessor::getSequenceXMLid(int block, int axis)
{
    return "seq_" + juce::String(block) + "_" + juce::String(axis);
}

juce::String PluginProcessor::serializeSequenceData(const float* values, int count)
{
    if (count <= 0)
        return juce::JSON::toString(juce::var(), true);
    juce::Array<juce::var> array;
    for (int i = 0; i < count; ++i)
        array.add((double) values[i]);
    return juce::JSON::toString(juce::var(array), true);
}

std::unique_ptr<juce::XmlElement> PluginProcessor::saveState(bool includeMidiMap, bool includeViewModes) const
{
    juce::ValueTree sequenceTree(sequenceTreeTag);
    for (int n = 0; n < numBlocks; ++n)
    {
        float x[numSteps], y[numSteps];
        for (int k = 0; k < numSteps; ++k)
        {
            x[k] = xSequenceData[(size_t) n][(size_t) k].load();
            y[k] = ySequenceData[(size_t) n][(size_t) k].load();
        }
        sequenceTree.setProperty(getSequenceXMLid(n, 0), serializeSequenceData(x, numSteps), nullptr);
        sequenceTree.setProperty(getSequenceXMLid(n, 1), serializeSequenceData(y, numSteps), nullptr);
    }

    juce::ValueTree metadataTree(metadataTag);
    metadataTree.setProperty(presetNamePropertyID, presetsManager.getCurrentPresetName(), nullptr);

    juce::ValueTree root(savedStateTag);
    // copyState flushes parameter values the value tree state has not written to its tree yet.
    root.appendChild(const_cast<juce::AudioProcessorValueTreeState&>(parameters).copyState(), nullptr);
    root.appendChild(sequenceTree, nullptr);
    root.appendChild(metadataTree, nullptr);
    auto xml = root.createXml();

    if (includeMidiMap)
        if (auto map = ccMapper.createMapXml())
            xml->addChildElement(map.release());

    if (includeViewModes)
    {
        juce::Array<juce::var> modes;
        for (int mode : viewModes)
            modes.add(mode);
        xml->setAttribute(viewModesPropertyID, juce::JSON::toString(juce::var(modes), true));
    }
    return xml;
}

void PluginProcessor::restoreState(juce::XmlElement* element, bool loadMidiMap, bool loadViewModes)
{
    if (element == nullptr)
        return;
    const auto tree = juce::ValueTree::fromXml(*element);
    if (! tree.hasType(savedStateTag))
        return;

    // Each piece the document holds is applied on its own; a missing piece changes nothing.
    if (const auto paramTree = tree.getChildWithName(pluginStateTag); paramTree.isValid())
        restoreParameters(paramTree);
    if (const auto sequenceTree = tree.getChildWithName(sequenceTreeTag); sequenceTree.isValid())
        restoreSequences(sequenceTree);
    if (const auto metadataTree = tree.getChildWithName(metadataTag); metadataTree.isValid())
        presetsManager.setCurrentPresetName(
            metadataTree.getProperty(presetNamePropertyID, presetsManager.getCurrentPresetName()).toString());
    if (loadMidiMap)
        restoreMidiMap(*element);
    if (loadViewModes)
        restoreViewModes(tree);

    startFromCurrentValues();
}

void PluginProcessor::startFromCurrentValues() noexcept
{
    if (! processedSincePrepare.load())
        snapPending.store(true);
}

void PluginProcessor::restoreParameters(const juce::ValueTree& paramTree)
{
    // The value tree state would reset a parameter without a child to its default and take
    // a NaN into the audio path: give every parameter a child with a finite value, its
    // current one unless the document holds a number.
    auto complete = paramTree.createCopy();
    for (auto child : complete)
        if (auto* p = parameters.getParameter(child["id"].toString()))
            if (child.hasProperty("value") && ! isUsableNumber(child["value"]))
                child.setProperty("value", p->convertFrom0to1(p->getValue()), nullptr);
    for (auto* parameter : getParameters())
    {
        auto* ranged = static_cast<juce::RangedAudioParameter*>(parameter);
        if (! complete.getChildWithProperty("id", ranged->getParameterID()).isValid())
            complete.appendChild(juce::ValueTree("PARAM", { { "id", ranged->getParameterID() },
                                                             { "value", ranged->convertFrom0to1(ranged->getValue()) } }),
                                 nullptr);
    }
    parameters.replaceState(complete);
}

void PluginProcessor::restoreSequences(const juce::ValueTree& sequenceTree)
{
    const auto readRow = [&sequenceTree](const juce::String& id, std::array<std::atomic<float>, numSteps>& row) {
        float values[numSteps] {};
        const auto text = sequenceTree.getProperty(id).toString();
        if (text.isNotEmpty())
            if (const auto parsed = parseFlatJson(text); parsed.isArray())
                for (int i = 0; i < juce::jmin(numSteps, parsed.size()); ++i)
                    values[i] = (float) finiteNumber(parsed[i], 0.0); // NaN would pass the render clamp
        for (int i = 0; i < numSteps; ++i)
            row[(size_t) i].store(values[i]);
    };

    for (int n = 0; n < numBlocks; ++n)
    {
        readRow(getSequenceXMLid(n, 0), xSequenceData[(size_t) n]);
        readRow(getSequenceXMLid(n, 1), ySequenceData[(size_t) n]);
    }
    sequencesChanged = true;
}

void PluginProcessor::restoreMidiMap(const juce::XmlElement& document)
{
    for (const auto* child : document.getChildIterator())
    {
        if (child->getTagName().equalsIgnoreCase(CCMapper::midiMapTag))
        {
            ccMapper.loadMapFromXml(*child);
            return;
        }
    }
}

void PluginProcessor::restoreViewModes(const juce::ValueTree& tree)
{
    const auto text = tree.getProperty(viewModesPropertyID).toString();
    if (text.isEmpty())
        return;
    if (const auto parsed = parseFlatJson(text); parsed.isArray())
    {
        // A short array keeps the current modes of the blocks it does not name; a mode
        // outside pad, X and Y sequence would index past the editor's views.
        for (int i = 0; i < juce::jmin(numBlocks, parsed.size()); ++i)
            viewModes[i] = juce::jlimit(0, numViewModes - 1, (int) finiteNumber(parsed[i], 0.0));
        viewModesChanged = true;
    }
}

void PluginProcessor::getStateInformation(juce::MemoryBlock& destData)
{
    copyXmlToBinary(*saveState(true, true), destData);
}

void PluginProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return;
    if (auto xml = xmlfiles::parseBinary(data, sizeInBytes))
        restoreState(xml.get(), true, true);

    // Hosts may restore the state after prepareToPlay and before the first block (JUCE's LV2
    // wrapper prepares when it is instantiated, and the host restores after that), and offline
    // or scripted hosts restore and render on one thread: the effects selected now must be
    // resident before the next block writes them, not some time after a wake-up. No host
    // restores from inside processBlock, so waiting here never holds up a block.
    effectChain->warmUp.warmNow();
}

} // namespace Quorvane

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new Quorvane::PluginProcessor();
}
