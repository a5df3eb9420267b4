#include "processor/PluginProcessor.h"

#include "dsp/BlockPieces.h"
#include "dsp/EffectTypes.h"
#include "editor/PluginEditor.h"
#include "persistence/ProgramChangeManager.h"
#include "persistence/XmlFiles.h"

const juce::String QuorvaneAudioProcessor::pluginStateTag { "Quorvane" };
const juce::String QuorvaneAudioProcessor::savedStateTag { "Quorvane_Saved_Data" };
const juce::String QuorvaneAudioProcessor::sequenceTreeTag { "SequenceData" };
const juce::String QuorvaneAudioProcessor::metadataTag { "Metadata" };
const juce::String QuorvaneAudioProcessor::presetNamePropertyID { "Preset_Name" };
const juce::String QuorvaneAudioProcessor::viewModesPropertyID { "View_Mode_" };
const juce::String QuorvaneAudioProcessor::globalAmpInParamID { "Input_Amp" };
const juce::String QuorvaneAudioProcessor::globalAmpOutParamID { "Output_Amp" };
const juce::String QuorvaneAudioProcessor::globalDryWetParamID { "Dry_Wet" };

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

juce::String QuorvaneAudioProcessor::getDecibelsParameterText(float value, int)
{
    if (value <= -70.0f)
        return "-INF dB";
    return (value >= 0.0f ? "+" : "") + juce::String(value, 2) + " dB";
}

juce::String QuorvaneAudioProcessor::getPercentParameterText(float value, int)
{
    return juce::String(value, 2) + " %";
}

//==============================================================================
QuorvaneAudioProcessor::QuorvaneAudioProcessor()
    : AudioProcessor(BusesProperties()
                         .withInput("Input", juce::AudioChannelSet::stereo(), true)
                         .withOutput("Output", juce::AudioChannelSet::stereo(), true)),
      parameters(*this, nullptr),
      xSequenceData(numBlocks),
      ySequenceData(numBlocks)
{
    // Parameter order is fixed (hosts address parameters by index): the six slots, then the
    // master controls.
    effectChain = std::make_unique<Quorvane::EffectChain>();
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
    dcFilters.resize(2);

    quorvane::PresetsManager::createFolders();
    settingsFile = std::make_unique<juce::PropertiesFile>(getSettingsFileOptions());
    // Once per bank version and user: every later instance only compares two numbers.
    quorvane::FactoryBank::embedded().installIfNewer(quorvane::PresetsManager::getPresetsFolder(), *settingsFile);
    programChangeList = quorvane::ProgramChangeManager::createProgramList();
    loadStartupPreset();

    outputScope.setBufferSize(256);
    outputScope.setSamplesPerBlock(2); // ScopeFeed pushes one (min, max) pair per 32 samples
    deferredMidiTimer.startTimer(20);
}

void QuorvaneAudioProcessor::addSlotParameters(int n)
{
    using Range = juce::NormalisableRange<float>;

    // What the slot's effect block reads, filled as the parameters are made.
    struct SlotValues
    {
        std::atomic<float>* x = nullptr;
        std::atomic<float>* y = nullptr;
        std::atomic<float>* type = nullptr;
        std::atomic<float>* bypass = nullptr;
        Quorvane::EffectBlock::SequenceParamPointers xSequence, ySequence;
    } values;

    struct BlockParameter
    {
        std::vector<juce::String>* ids;
        const char* idPrefix;
        const char* name;
        Range range;
        float defaultValue;
        StringFromValue text;
        std::atomic<float>** value;
    };

    const BlockParameter blockParameters[] = {
        { &xControlIDs, "x_ctl_", "X", Range(0.0f, 1.0f, 0.001f), 0.0f, {}, &values.x },
        { &yControlIDs, "y_ctl_", "Y", Range(0.0f, 1.0f, 0.001f), 0.0f, {}, &values.y },
        { &fxTypeIDs, "fx_type_ctl_", "Type", Range(0.0f, (float) (Quorvane::numEffectTypes - 1), 1.0f), 0.0f,
          integerText, &values.type },
        { &bypassIDs, "bypass_", "Bypass", Range(0.0f, 1.0f, 1.0f), 0.0f, onOffText, &values.bypass },
        { &xSeqActiveIDs, "x_seq_active_", "X Seq Active", Range(0.0f, 1.0f, 1.0f), 0.0f, onOffText,
          &values.xSequence.active },
        { &xSeqDivisionsIDs, "x_seq_divisions_", "X Seq Rate", Range(1.0f, 16.0f, 1.0f), 16.0f, rateText,
          &values.xSequence.divisions },
        { &xSeqStepsIDs, "x_seq_steps_", "X Seq Steps", Range(2.0f, 16.0f, 1.0f), 16.0f, integerText,
          &values.xSequence.steps },
        { &xSeqDirectionIDs, "x_seq_direction_", "X Seq Direction", Range(0.0f, 2.0f, 1.0f), 0.0f, directionText,
          &values.xSequence.direction },
        { &ySeqActiveIDs, "y_seq_active_", "Y Seq Active", Range(0.0f, 1.0f, 1.0f), 0.0f, onOffText,
          &values.ySequence.active },
        { &ySeqDivisionsIDs, "y_seq_divisions_", "Y Seq Rate", Range(1.0f, 16.0f, 1.0f), 16.0f, rateText,
          &values.ySequence.divisions },
        { &ySeqStepsIDs, "y_seq_steps_", "Y Seq Steps", Range(2.0f, 16.0f, 1.0f), 16.0f, integerText,
          &values.ySequence.steps },
        { &ySeqDirectionIDs, "y_seq_direction_", "Y Seq Direction", Range(0.0f, 2.0f, 1.0f), 0.0f, directionText,
          &values.ySequence.direction },
    };

    const juce::String suffix(n);
    const juce::String prefix = "FX " + juce::String(n + 1) + " ";
    for (const auto& bp : blockParameters)
    {
        const auto id = bp.idPrefix + suffix;
        bp.ids->push_back(id);
        parameters.createAndAddParameter(makeParameter(id, prefix + bp.name, bp.range, bp.defaultValue, bp.text));
        *bp.value = parameters.getRawParameterValue(id);
    }

    effectChain->typeParameters.push_back(values.type);
    effectChain->blocks.emplace_back(values.x, values.y, values.bypass, values.xSequence, values.ySequence);
}

void QuorvaneAudioProcessor::addMasterParameters()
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

QuorvaneAudioProcessor::~QuorvaneAudioProcessor()
{
    if (settingsFile != nullptr)
        settingsFile->saveIfNeeded();
}

juce::PropertiesFile::Options QuorvaneAudioProcessor::getSettingsFileOptions()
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

//==============================================================================
bool QuorvaneAudioProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();
    if (in.isDisabled() || out.isDisabled())
        return false;
    if (out != juce::AudioChannelSet::stereo())
        return false;
    return in == out;
}

void QuorvaneAudioProcessor::ParameterRamp::prepare(double sampleRate, int samplesPerBlock)
{
    smoother.reset((int) std::floor(0.06 * sampleRate));
    smoother.setCurrentAndTargetValue(smoother.getTargetValue());
    ramp.setSize(1, samplesPerBlock + Quorvane::blockSlack, false, false, false);
}

void QuorvaneAudioProcessor::ParameterRamp::advance(float target, int n)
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

void QuorvaneAudioProcessor::prepareToPlay(double sampleRate, int samplesPerBlock)
{
    currentSampleRate = sampleRate;
    currentBlockSize = samplesPerBlock;
    carriedPlayHead.prepare(sampleRate);

    for (auto& block : effectChain->blocks)
        block.prepare(sampleRate, samplesPerBlock);

    for (auto& filter : dcFilters)
        filter.prepare(sampleRate);

    dryWet.prepare(sampleRate, samplesPerBlock);
    inputGain.prepare(sampleRate, samplesPerBlock);
    outputGain.prepare(sampleRate, samplesPerBlock);

    dryBuffer.setSize(2, samplesPerBlock + Quorvane::blockSlack, false, false, false);
    outputScope.clear();
    scopeFeed = {};
    monoMixBuffer.setSize(1, samplesPerBlock + Quorvane::blockSlack, false, false, false);
}

void QuorvaneAudioProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;

    const int numIn = getTotalNumInputChannels();
    const int numOut = getTotalNumOutputChannels();
    const int n = buffer.getNumSamples();
    for (int c = numIn; c < numOut; ++c)
        buffer.clear(c, 0, n);

    // The work buffers hold the prepared block size and its slack: longer host blocks are rendered in
    // pieces, each seeing the host position of its first sample.
    auto* head = carriedPlayHead.beginBlock(getPlayHead(), n);
    const int pieceLength = juce::jmax(1, currentBlockSize);
    if (n <= pieceLength + Quorvane::blockSlack)
    {
        renderPiece(buffer, midi, head);
        return;
    }

    offsetPlayHead.host = head;
    juce::MidiBuffer noMidi;
    Quorvane::forEachPiece(buffer, pieceLength, [&](juce::AudioBuffer<float>& piece, int start) {
        offsetPlayHead.offset = start;
        renderPiece(piece, start == 0 ? midi : noMidi, head != nullptr ? &offsetPlayHead : nullptr);
    });
}

void QuorvaneAudioProcessor::applyGain(const ParameterRamp& gain, float* samples, int n)
{
    if (! gain.constant)
        juce::FloatVectorOperations::multiply(samples, gain.ramp.getReadPointer(0), n);
    else if (gain.constantValue != 1.0f)
        juce::FloatVectorOperations::multiply(samples, gain.constantValue, n);
}

void QuorvaneAudioProcessor::renderPiece(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi,
                                         juce::AudioPlayHead* head)
{
    using FVO = juce::FloatVectorOperations;
    const int n = buffer.getNumSamples();
    const int numChannels = juce::jmin(buffer.getNumChannels(), 2);

    // Input gain; the dry copy is taken before it.
    inputGain.advance(decibelsToGain(inputGain.value->load(std::memory_order_relaxed)), n);
    for (int c = 0; c < numChannels; ++c)
    {
        FVO::copy(dryBuffer.getWritePointer(c), buffer.getReadPointer(c), n);
        applyGain(inputGain, buffer.getWritePointer(c), n);
    }

    // Program change, then controllers: parameters set here are heard in this block.
    readProgramChange(midi);
    ccMapper.processMidi(midi, pendingProgramChange.load());

    // Played steps of the previous block, for the editor.
    auto& blocks = effectChain->blocks;
    for (int b = 0; b < numBlocks; ++b)
    {
        xCurrentSteps[b].store(blocks[(size_t) b].sequencers[0].currentStep, std::memory_order_relaxed);
        yCurrentSteps[b].store(blocks[(size_t) b].sequencers[1].currentStep, std::memory_order_relaxed);
    }

    for (int b = 0; b < numBlocks; ++b)
    {
        auto& block = blocks[(size_t) b];
        auto& xSteps = block.sequencers[0].steps;
        auto& ySteps = block.sequencers[1].steps;
        for (size_t k = 0; k < (size_t) numSteps; ++k)
        {
            xSteps[k] = juce::jlimit(0.0f, 1.0f, xSequenceData[(size_t) b][k].load(std::memory_order_relaxed));
            ySteps[k] = juce::jlimit(0.0f, 1.0f, ySequenceData[(size_t) b][k].load(std::memory_order_relaxed));
        }
        block.render(buffer, effectChain->typeParameters[(size_t) b]->load(std::memory_order_relaxed), head);
    }

    if (numChannels == 2)
        quorvane::DCFilter<float>::processPair(dcFilters[0], dcFilters[1], buffer.getWritePointer(0),
                                               buffer.getWritePointer(1), n);
    else
        for (int c = 0; c < numChannels; ++c)
            dcFilters[(size_t) c].process(buffer.getWritePointer(c), n);

    outputGain.advance(decibelsToGain(outputGain.value->load(std::memory_order_relaxed)), n);
    dryWet.advance(dryWet.value->load(std::memory_order_relaxed) * 0.01f, n);
    dryWet.constantValue = juce::jlimit(0.0f, 1.0f, dryWet.constantValue);
    if (! dryWet.constant)
        FVO::clip(dryWet.ramp.getWritePointer(0), dryWet.ramp.getReadPointer(0), 0.0f, 1.0f, n);

    // Equal-power crossfade with a polynomial cosine; the output display gets the channels' mean.
    const auto poly = [](float x) { return (0.03705f * x * x - 0.4967f) * x * x + 1.0f; };
    const auto wetGainOf = [&poly](float w) { return poly((float) ((1.0 - (double) w) * 1.5707963267948966)); };
    const auto dryGainOf = [&poly](float w) { return poly((float) ((double) w * 1.5707963267948966)); };

    float* mono = monoMixBuffer.getWritePointer(0);
    if (numChannels == 0)
        FVO::clear(mono, n);
    for (int c = 0; c < numChannels; ++c)
    {
        float* wet = buffer.getWritePointer(c);
        const float* dry = dryBuffer.getReadPointer(c);
        applyGain(outputGain, wet, n);

        if (dryWet.constant)
        {
            const float wetGain = wetGainOf(dryWet.constantValue);
            const float dryGain = dryGainOf(dryWet.constantValue);
            for (int i = 0; i < n; ++i)
                wet[i] = wetGain * wet[i] + dryGain * dry[i];
        }
        else
        {
            const float* w = dryWet.ramp.getReadPointer(0);
            for (int i = 0; i < n; ++i)
                wet[i] = wetGainOf(w[i]) * wet[i] + dryGainOf(w[i]) * dry[i];
        }

        if (c == 0)
            FVO::copy(mono, wet, n);
        else
            FVO::add(mono, wet, n);
    }
    FVO::multiply(mono, 1.0f / (float) juce::jmax(1, numChannels), n);

    scopeFeed.push(outputScope, mono, n);
}

void QuorvaneAudioProcessor::ScopeFeed::push(quorvane::OutputScope& scope, const float* samples, int n)
{
    constexpr int samplesPerPoint = 32;
    int i = 0;
    while (i < n)
    {
        const int len = juce::jmin(samplesPerPoint - count, n - i);
        const auto range = juce::FloatVectorOperations::findMinAndMax(samples + i, len);
        low = count == 0 ? range.getStart() : juce::jmin(low, range.getStart());
        high = count == 0 ? range.getEnd() : juce::jmax(high, range.getEnd());
        count += len;
        i += len;
        if (count == samplesPerPoint)
        {
            scope.pushPoint(low);
            scope.pushPoint(high);
            count = 0;
        }
    }
}

//==============================================================================
juce::AudioProcessorEditor* QuorvaneAudioProcessor::createEditor()
{
    return new QuorvaneAudioProcessorEditor(*this);
}

//==============================================================================
juce::String QuorvaneAudioProcessor::getSequenceXMLid(int block, int axis)
{
    return "seq_" + juce::String(block) + "_" + juce::String(axis);
}

juce::String QuorvaneAudioProcessor::serializeSequenceData(const float* values, int count)
{
    if (count <= 0)
        return juce::JSON::toString(juce::var(), true);
    juce::Array<juce::var> array;
    for (int i = 0; i < count; ++i)
        array.add((double) values[i]);
    return juce::JSON::toString(juce::var(array), true);
}

std::unique_ptr<juce::XmlElement> QuorvaneAudioProcessor::saveState(bool includeMidiMap, bool includeViewModes) const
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

void QuorvaneAudioProcessor::restoreState(juce::XmlElement* element, bool loadMidiMap, bool loadViewModes)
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
}

void QuorvaneAudioProcessor::restoreParameters(const juce::ValueTree& paramTree)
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

void QuorvaneAudioProcessor::restoreSequences(const juce::ValueTree& sequenceTree)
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

void QuorvaneAudioProcessor::restoreMidiMap(const juce::XmlElement& document)
{
    for (const auto* child : document.getChildIterator())
    {
        if (child->getTagName().equalsIgnoreCase(quorvane::CCMapper::midiMapTag))
        {
            ccMapper.loadMapFromXml(*child);
            return;
        }
    }
}

void QuorvaneAudioProcessor::restoreViewModes(const juce::ValueTree& tree)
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

void QuorvaneAudioProcessor::getStateInformation(juce::MemoryBlock& destData)
{
    copyXmlToBinary(*saveState(true, true), destData);
}

void QuorvaneAudioProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return;
    if (auto xml = quorvane::xmlfiles::parseBinary(data, sizeInBytes))
        restoreState(xml.get(), true, true);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new QuorvaneAudioProcessor();
}
