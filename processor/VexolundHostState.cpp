// Host state: the framework's wrapper of bytes around the single-line XML
// text of the parameter state, plus the current preset's name.

#include "documents/VexolundXmlGate.h"
#include "processor/VexolundAudioProcessor.h"

#include <algorithm>

namespace
{
// The framework's mark of an XML host state: the bytes "VC2!".
constexpr juce::uint32 xmlStateMagic = 0x21324356;
} // namespace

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
    // The wrapper is unpacked here rather than by the framework, so that the
    // text can be checked before any of the framework's XML code reads it.
    if (data == nullptr || sizeInBytes <= 8)
        return;

    const auto* bytes = static_cast<const char*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != xmlStateMagic)
        return;

    const auto declaredLength = (juce::int32) juce::ByteOrder::littleEndianInt (bytes + 4);
    if (declaredLength <= 0)
        return;

    auto length = (size_t) std::min (sizeInBytes - 8, declaredLength);

    // A declared length beyond the bytes reaches the terminating zero, which
    // ends the text rather than belonging to it.
    if (length == (size_t) (sizeInBytes - 8) && bytes[8 + length - 1] == 0)
        --length;

    auto xml = vexolund::parseCheckedXml (bytes + 8, length);
    if (xml == nullptr)
        return;

    auto tree = vexolund::treeFromCheckedXml (*xml);
    if (! tree.isValid())
        return;

    auto name = tree.getProperty ("currentPreset", vexolund::initialPresetName).toString();
    if (! VexolundPresetManager::isPresetName (name))
        return;
    tree.removeProperty ("currentPreset", nullptr);

    if (! presetManager.replaceState (tree))
        return;

    presetManager.currentPresetName = name.isNotEmpty() ? name : juce::String (vexolund::initialPresetName);
    presetManager.captureReference();
}
