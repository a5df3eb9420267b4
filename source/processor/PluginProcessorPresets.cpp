// The processor's side of presets and MIDI program changes: loading and saving preset files and
// applying program changes, which the audio thread only records.

#include "processor/PluginProcessor.h"

#include "persistence/ProgramChangeManager.h"
#include "persistence/XmlFiles.h"

namespace Quorvane
{

namespace
{
    /** A preset file's state document, or nothing when the file is missing, unreadable, not
        XML or another kind of document (which a restore would ignore anyway). */
    std::unique_ptr<juce::XmlElement> readStateDocument(const juce::File& file)
    {
        auto xml = xmlfiles::readFile(file);
        // Compared exactly, as the restore does (hasTagName would ignore case).
        if (xml == nullptr || xml->getTagName() != PluginProcessor::savedStateTag)
            return {};
        return xml;
    }
} // namespace

void PluginProcessor::loadStartupPreset()
{
    // Processing has not started yet: no need to suspend it, and the effects are prepared later.
    const auto file = presetsManager.getStartupPresetFile();
    if (const auto xml = readStateDocument(file))
    {
        restoreState(xml.get(), false, false);
        presetsManager.setCurrentPresetFile(file);
    }
}

bool PluginProcessor::loadPresetFile(const juce::File& file)
{
    // Read before suspending, so that the audio stops only for the restore itself.
    const auto xml = readStateDocument(file);
    if (xml == nullptr)
        return false;

    suspendProcessing(true);
    restoreState(xml.get(), false, false);
    prepareToPlay(currentSampleRate, currentBlockSize);
    for (auto& mode : viewModes)
        mode = 0;
    viewModesChanged = true;
    suspendProcessing(false);

    presetsManager.setCurrentPresetFile(file);
    return true;
}

bool PluginProcessor::saveCurrentStateAsDefault()
{
    const auto file = presetsManager.getDefaultPresetFile();

    suspendProcessing(true);
    presetsManager.setCurrentPresetName(file.getFileNameWithoutExtension());
    const auto xml = saveState(false, false);
    suspendProcessing(false);

    if (! xmlfiles::writeFile(*xml, file))
        return false;
    presetsManager.setCurrentPresetFile(file);
    return true;
}

void PluginProcessor::readProgramChange(const juce::MidiBuffer& midi) noexcept
{
    int program = -1;
    for (const auto event : midi)
        if (event.numBytes >= 2 && (event.data[0] & 0xf0) == 0xc0 && event.data[1] < 0x80)
            program = event.data[1];

    if (program < 0)
        return;

    // Loading a file here would block the audio thread: record the program and let the message
    // thread load it. Controller values from now on are kept to be applied again on top of it.
    ccMapper.clearHeldValues();
    pendingProgram.store(program);
    pendingProgramChange.store(true);
}

bool PluginProcessor::applyPendingProgramChange(bool asPresetLoad)
{
    if (! pendingProgramChange.load())
        return false;

    const int program = pendingProgram.load();
    const auto xml =
        readStateDocument(ProgramChangeManager::getPresetFileForMIDIProgramChange(programChangeList, program));

    suspendProcessing(true);
    if (pendingProgram.load() != program)
    {
        // A newer program arrived while the file was read: the next call loads that one.
        suspendProcessing(false);
        return false;
    }
    pendingProgramChange.store(false);

    if (xml != nullptr)
    {
        restoreState(xml.get(), false, false);
        if (asPresetLoad)
        {
            prepareToPlay(currentSampleRate, currentBlockSize);
            for (auto& mode : viewModes)
                mode = 0;
            viewModesChanged = true;
        }
        ccMapper.reapplyHeldValues();
    }
    else
    {
        ccMapper.clearHeldValues();
    }
    suspendProcessing(false);
    return xml != nullptr;
}

void PluginProcessor::dispatchDeferredMidi()
{
    // With an editor open, its timer takes the program change as a full preset load.
    if (getActiveEditor() == nullptr)
        applyPendingProgramChange(false);
    ccMapper.dispatchPendingTrigger();
    ccMapper.releaseRetiredSnapshots();
}

} // namespace Quorvane
