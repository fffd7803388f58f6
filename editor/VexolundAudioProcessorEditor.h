#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class VexolundAudioProcessor;

// Placeholder until the panel exists.
class VexolundAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit VexolundAudioProcessorEditor (VexolundAudioProcessor& p);
    void paint (juce::Graphics& g) override;
};
