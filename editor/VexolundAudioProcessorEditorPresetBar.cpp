#include "editor/VexolundAudioProcessorEditor.h"

#include "processor/VexolundAudioProcessor.h"

// The preset bar keeps no state: everything is asked of the preset library
// afresh, which keeps the list and sees files added to or removed from the
// preset folder at the next call.

juce::String VexolundAudioProcessorEditor::presetDisplay() const
{
    const auto& presets = audioProcessor.presetManager;
    const int index = juce::jmax (0, presets.indexOfPreset (presets.currentPresetName));

    auto text = juce::String (index + 1).paddedLeft ('0', 2) + "  "
                + presets.getPresetDisplayName (presets.currentPresetName).toUpperCase();
    if (presets.isModified())
        text << " *";
    return text;
}

void VexolundAudioProcessorEditor::loadRelativePreset (int step)
{
    auto& presets = audioProcessor.presetManager;
    const auto names = presets.getAvailablePresets();
    const int count = names.size();
    if (count == 0)
        return;

    // Found in the same copy that is stepped through (the folder may change
    // between two looks at it).
    const int index = juce::jmax (0, names.indexOf (presets.currentPresetName, true));
    presets.loadPreset (names[(index + step + count) % count]);
    repaint();
}

juce::PopupMenu VexolundAudioProcessorEditor::createPresetMenu (const juce::StringArray& names,
                                                                const juce::String& current) const
{
    const auto& presets = audioProcessor.presetManager;
    juce::PopupMenu menu;
    for (int k = 0; k < names.size(); ++k)
        menu.addItem (k + 1, presets.getPresetDisplayName (names[k]), true, names[k] == current);
    return menu;
}

std::function<void (int)> VexolundAudioProcessorEditor::presetMenuCallback (const juce::StringArray& names)
{
    // The menu can outlive the editor (the window closes while it is open).
    return [editor = juce::Component::SafePointer<VexolundAudioProcessorEditor> (this), names] (int result)
    {
        if (auto* e = editor.getComponent())
            e->handlePresetMenuResult (result, names);
    };
}

void VexolundAudioProcessorEditor::showPresetMenu()
{
    const auto names = audioProcessor.presetManager.getAvailablePresets();
    const auto current = audioProcessor.presetManager.currentPresetName;

    createPresetMenu (names, current)
        .showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&presetMenuButton), presetMenuCallback (names));
}

void VexolundAudioProcessorEditor::handlePresetMenuResult (int result, const juce::StringArray& names)
{
    // The list copied when the menu opened: files that came or went while it
    // was open cannot shift the choice.
    if (result < 1 || result > names.size())
        return;

    audioProcessor.presetManager.loadPreset (names[result - 1]);
    repaint();
}

void VexolundAudioProcessorEditor::savePreset()
{
    const auto saved = audioProcessor.presetManager.saveCurrentPreset();
    if (saved.failed())
        saveNotice.show ("Not saved: " + saved.getErrorMessage());
    else
        saveNotice.setVisible (false);
    repaint();
}
