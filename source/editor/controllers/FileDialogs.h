#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace Quorvane
{

/** The desktop dialogs the configuration menu opens: choosing a file and showing one in the
    file manager. An interface so that tests can stand in for the user. Choosers never block:
    they return at once and call back later on the message thread. */
class FileDialogs
{
public:
    /** Called with the chosen file, or with an empty File when the user cancelled. */
    using FileCallback = std::function<void(const juce::File&)>;

    virtual ~FileDialogs() = default;

    virtual void chooseFileToOpen(const juce::String& title, const juce::File& startFolder,
                                  const juce::String& pattern, FileCallback callback) = 0;
    /** Asks before overwriting an existing file. */
    virtual void chooseFileToSave(const juce::String& title, const juce::File& startFolder,
                                  const juce::String& pattern, FileCallback callback) = 0;
    virtual void revealToUser(const juce::File& file) = 0;
};

/** The real dialogs: JUCE's asynchronous file choosers and the platform's file manager. */
class DesktopFileDialogs : public FileDialogs
{
public:
    void chooseFileToOpen(const juce::String& title, const juce::File& startFolder, const juce::String& pattern,
                          FileCallback callback) override;
    void chooseFileToSave(const juce::String& title, const juce::File& startFolder, const juce::String& pattern,
                          FileCallback callback) override;
    void revealToUser(const juce::File& file) override;

private:
    void launch(int flags, const juce::String& title, const juce::File& startFolder, const juce::String& pattern,
                FileCallback callback);

    // The open chooser; replacing or destroying it closes its dialog without a callback.
    std::unique_ptr<juce::FileChooser> chooser;
};

} // namespace Quorvane
