/*
 * Implements FileDialogs with JUCE's asynchronous FileChooser. Both choose methods go through
 * launch and differ only in their mode flags, while revealToUser hands the file to the platform's
 * file manager.
 */
#include "editor/controllers/FileDialogs.h"

namespace Quorvane
{

void DesktopFileDialogs::chooseFileToOpen(const juce::String& title, const juce::File& startFolder,
                                          const juce::String& pattern, FileCallback callback)
{
    // Only files can be chosen here, not folders.
    launch(juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles, title, startFolder,
           pattern, std::move(callback));
}

void DesktopFileDialogs::chooseFileToSave(const juce::String& title, const juce::File& startFolder,
                                          const juce::String& pattern, FileCallback callback)
{
    launch(juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
               | juce::FileBrowserComponent::warnAboutOverwriting,
           title, startFolder, pattern, std::move(callback));
}

void DesktopFileDialogs::launch(int flags, const juce::String& title, const juce::File& startFolder,
                                const juce::String& pattern, FileCallback callback)
{
    chooser = std::make_unique<juce::FileChooser>(title, startFolder, pattern);
    // The callback is moved into the completion lambda, which passes it getResult, the first
    // chosen file.
    chooser->launchAsync(flags, [callback = std::move(callback)](const juce::FileChooser& fc) {
        callback(fc.getResult());
    });
}

void DesktopFileDialogs::revealToUser(const juce::File& file)
{
    file.revealToUser();
}

} // namespace Quorvane
