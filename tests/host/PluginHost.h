#pragma once

// A host of our own from JUCE's hosting classes: it loads the built VST3 (by bundle path) and
// LV2 (by URI) exactly as a DAW does. Needs QUORVANE_VST3_BINARY and QUORVANE_LV2_BINARY.

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdlib>
#include <memory>

namespace quorvane_host
{

inline const juce::String lv2Uri { "https://velmorsonics.example.com/plugins/quorvane" };

class PluginHost
{
public:
    PluginHost()
    {
        // The LV2 world wants absolute directories: a relative search path crashes lilv.
        const auto lv2Bundle = juce::File(QUORVANE_LV2_BINARY).getParentDirectory();
        lv2.searchPathsForPlugins(juce::FileSearchPath(lv2Bundle.getParentDirectory().getFullPathName()), true,
                                  false);
    }

    /** A fresh instance in "VST3" or "LV2", or null with the reason in error. */
    std::unique_ptr<juce::AudioPluginInstance> load(const juce::String& formatName, double sampleRate, int blockSize,
                                                    juce::String& error)
    {
        juce::OwnedArray<juce::PluginDescription> found;
        juce::AudioPluginFormat* format = nullptr;

        if (formatName == "VST3")
        {
            // Contents/x86_64-linux/Quorvane.so inside the bundle
            const auto bundle = juce::File(QUORVANE_VST3_BINARY).getParentDirectory().getParentDirectory()
                                    .getParentDirectory();
            format = &vst3;
            vst3.findAllTypesForFile(found, bundle.getFullPathName());
        }
        else
        {
            format = &lv2;
            lv2.findAllTypesForFile(found, lv2Uri);
        }

        if (found.size() != 1)
        {
            error = formatName + ": expected one plug-in, found " + juce::String(found.size());
            return {};
        }

        auto instance = format->createInstanceFromDescription(*found[0], sampleRate, blockSize, error);
        if (instance == nullptr)
            error = formatName + ": " + error;
        return instance;
    }

private:
    juce::VST3PluginFormat vst3;
    juce::LV2PluginFormat lv2;
};

/** The LV2 host also scans ~/.lv2, where an installed copy with the same URI would shadow the
    bundle under test, and the plug-in keeps its settings under the home: an empty one for as
    long as this lives. */
class ScopedEmptyHome
{
public:
    ScopedEmptyHome()
        : home(juce::File::getSpecialLocation(juce::File::tempDirectory).getNonexistentChildFile("quorvane-host-home", ""))
    {
        home.createDirectory();
        setenv("HOME", home.getFullPathName().toRawUTF8(), 1);
    }
    ~ScopedEmptyHome() { home.deleteRecursively(); }

private:
    juce::File home;
};

} // namespace quorvane_host
