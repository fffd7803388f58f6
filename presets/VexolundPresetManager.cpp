#include "presets/VexolundPresetManager.h"

#include "processor/VexolundParameters.h"

VexolundPresetManager::VexolundPresetManager (juce::AudioProcessorValueTreeState& stateToUse)
    : apvts (stateToUse), currentPresetName (vexolund::initialPresetName)
{
    defaultState = apvts.copyState();
    captureReference();
    presetDirectory().createDirectory();
}

void VexolundPresetManager::captureReference() { referenceState = apvts.copyState(); }

void VexolundPresetManager::loadFactoryPreset (const juce::String&) {}

juce::String VexolundPresetManager::getPresetDisplayName (const juce::String& name) const { return name; }

bool VexolundPresetManager::isModified() const
{
    if (! referenceState.isValid())
        return false;
    return ! apvts.copyState().isEquivalentTo (referenceState);
}

juce::File VexolundPresetManager::presetDirectory() const
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Vexolund")
        .getChildFile ("Presets");
}

juce::StringArray VexolundPresetManager::getAvailablePresets() const { return {}; }
void VexolundPresetManager::loadPreset (const juce::String&) {}
void VexolundPresetManager::saveCurrentPreset() {}
