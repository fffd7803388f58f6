// Host state: the framework's wrapper of bytes around the single-line XML
// text of the parameter state, plus the current preset's name.

#include "processor/VexolundAudioProcessor.h"

void VexolundAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = apvts.copyState();
    state.setProperty ("currentPreset", presetManager.currentPresetName, nullptr);

    destData.reset();
    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void VexolundAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    auto xml = getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr)
        return;

    auto tree = juce::ValueTree::fromXml (*xml);
    if (! tree.isValid())
        return;

    auto name = tree.getProperty ("currentPreset", vexolund::initialPresetName).toString();
    tree.removeProperty ("currentPreset", nullptr);

    presetManager.replaceState (tree);

    presetManager.currentPresetName = name.isNotEmpty() ? name : juce::String (vexolund::initialPresetName);
    presetManager.captureReference();
}
