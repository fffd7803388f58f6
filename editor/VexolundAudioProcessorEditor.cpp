#include "editor/VexolundAudioProcessorEditor.h"

#include "processor/VexolundAudioProcessor.h"

VexolundAudioProcessorEditor::VexolundAudioProcessorEditor (VexolundAudioProcessor& p) : juce::AudioProcessorEditor (p)
{
    setSize (1280, 720);
}

void VexolundAudioProcessorEditor::paint (juce::Graphics& g) { g.fillAll (juce::Colour (0xFF020A0B)); }
