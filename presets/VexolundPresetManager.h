#pragma once

#include "presets/VexolundPresetFolder.h"

#include <juce_audio_processors/juce_audio_processors.h>

// The preset library: the four factory presets, the user preset files in the
// preset folder, the current preset's name and the reference snapshot that
// tells whether the state differs from the preset last loaded or saved.
// Message thread only.
class VexolundPresetManager
{
public:
    // The clock is what the preset list's timing rules read: the system's,
    // or a test's own. It must outlive the manager.
    explicit VexolundPresetManager (
        juce::AudioProcessorValueTreeState& stateToUse,
        const vexolund::PresetFolderClock& folderClock = vexolund::PresetFolderClock::system());

    void captureReference();
    void loadFactoryPreset (const juce::String& name);
    juce::String getPresetDisplayName (const juce::String& name) const;
    bool isModified() const;

    juce::File presetDirectory() const;
    juce::StringArray getAvailablePresets() const;

    // The position of a name in getAvailablePresets(), letter case ignored,
    // or -1: where the preset bar shows the current preset and steps from.
    // Costs no copy of the list.
    int indexOfPreset (const juce::String& name) const;
    void loadPreset (const juce::String& name);
    // Writes the current state into the current preset's file. Only when the
    // file was written whole and renamed into place does the preset take the
    // trimmed name and count as unmodified; otherwise nothing changes (an
    // earlier file stays as it was, no temporary file is left) and the
    // result says why, in the system's words ("Read-only file system").
    juce::Result saveCurrentPreset();

    // Replaces the parameter state with a tree: first reads each parameter's
    // "value" strictly (a number clamped to the range, anything else dropped
    // for the default), then makes the tree hold every parameter's current
    // value in the child it is bound to (see the .cpp for why). A tree whose
    // saved form would not fit a host state or preset file that the program
    // reads back changes nothing, and the result is false.
    bool replaceState (const juce::ValueTree& tree);

    // Whether a name can be a preset's: well-formed UTF-8, and short enough
    // that a host state naming it reads back. A file whose path below the
    // preset folder is no such name is not a preset: the framework would
    // write its bytes into a host state as references that no reader takes.
    static bool isPresetName (const juce::String& name);

    // Whether replaceState takes the tree: saved as a host state or a preset
    // file, it must fit the limits of the documents the program reads.
    static bool isSavableTree (const juce::ValueTree& tree);

    juce::AudioProcessorValueTreeState& apvts;
    juce::ValueTree defaultState;
    juce::ValueTree referenceState;
    juce::String currentPresetName;

private:
    // The preset file of a name, or an invalid file when that file, with
    // every symbolic link on its way resolved, would not lie inside the
    // preset folder.
    juce::File presetFileInsideFolder (const juce::String& name) const;

    // The list is kept between calls and read again when the folder changed.
    mutable vexolund::PresetFolderList folderList;

    JUCE_DECLARE_NON_COPYABLE (VexolundPresetManager)
};
