/*
 * Implements the fuzz entry points. `corpusName` maps a target to its corpus folder, and
 * `makeProcessor` builds a processor that is already prepared. `run` pushes the bytes through one
 * load path, then hands the same processor to `renderIsSound`, which renders one block carrying a
 * controller message for every controller. Because `run` takes the processor by reference, one
 * instance can carry state from one input to the next.
 */
#include "fuzz/FuzzTargets.h"

#include "persistence/XmlFiles.h"

namespace fuzzing
{

const char* corpusName(Target target)
{
    switch (target)
    {
        case Target::stateRestore: return "state";
        case Target::presetFile: return "preset";
        case Target::midiMap: return "map";
    }
    // Reached only when `target` holds a value outside the three enumerators; the caller then gets
    // an empty name.
    return "";
}

std::unique_ptr<Quorvane::PluginProcessor> makeProcessor()
{
    // Rate and block size are set before `prepareToPlay`, in the order a host uses before the
    // first block.
    auto processor = std::make_unique<Quorvane::PluginProcessor>();
    processor->setRateAndBufferSizeDetails(48000.0, 64);
    processor->prepareToPlay(48000.0, 64);
    return processor;
}

namespace
{
    /** In the home folder, which the test program and the fuzzers make private. */
    juce::File scratchFile(const char* extension)
    {
        // Every call with the same extension gives the same path, so one input's file is
        // overwritten by the next.
        return juce::File::getSpecialLocation(juce::File::userHomeDirectory)
            .getChildFile("fuzz-input")
            .withFileExtension(extension);
    }

    bool renderIsSound(Quorvane::PluginProcessor& processor)
    {
        juce::MidiBuffer midi;
        // Sends controllers 0 to 127 on channel 1, each with value (controller * 37) % 128; for
        // example, controller 5 gets 185 % 128 = 57. The sample position is controller % 64, so
        // each of the 64 positions gets two events, such as controllers 3 and 67 at sample 3.
        for (int controller = 0; controller < 128; ++controller)
            midi.addEvent(juce::MidiMessage::controllerEvent(1, controller, (controller * 37) % 128), controller % 64);

        juce::AudioBuffer<float> buffer(2, 64);
        // Both channels get the same non-silent sine input, 0.3 radians per sample.
        for (int i = 0; i < 64; ++i)
            for (int c = 0; c < 2; ++c)
                buffer.setSample(c, i, std::sin(0.3f * (float) i));
        processor.processBlock(buffer, midi);
        // Runs right after the block, so whatever the block left for dispatch is handled before
        // the output is checked.
        processor.dispatchDeferredMidi();

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 64; ++i)
                if (! std::isfinite(buffer.getSample(c, i)))
                    return false;
        // The processor counts as sound only if every sample of both channels is finite and it is
        // not suspended.
        return ! processor.isSuspended();
    }
} // namespace

bool run(Target target, Quorvane::PluginProcessor& processor, const std::uint8_t* data, std::size_t size)
{
    switch (target)
    {
        case Target::stateRestore:
        {
            // `setStateInformation` takes an int size, so inputs longer than `INT_MAX` bytes are
            // cut to that length.
            processor.setStateInformation(data, (int) juce::jmin(size, (std::size_t) std::numeric_limits<int>::max()));
            // The same bytes are also tried as document text. When they do not parse, `parse`
            // yields nothing and `restoreState` is skipped.
            if (auto xml = Quorvane::xmlfiles::parse(data, size))
                processor.restoreState(xml.get(), true, true);
            // Saving after the restore serialises whatever state the input left behind.
            processor.saveState(true, true);
            break;
        }
        case Target::presetFile:
        case Target::midiMap:
        {
            // Both loaders read from a file, so the bytes are written to disk first, with the
            // extension chosen by target.
            const auto file = scratchFile(target == Target::presetFile ? "qvnp" : "mpcc");
            file.replaceWithData(data, size);
            if (target == Target::presetFile)
                processor.loadPresetFile(file);
            else
                processor.ccMapper.loadMapFromFile(file);
            // Deleted whether or not the load succeeded.
            file.deleteFile();
            break;
        }
    }
    return renderIsSound(processor);
}

} // namespace fuzzing
