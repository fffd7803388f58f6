#pragma once

#include <juce_dsp/juce_dsp.h>
#include <juce_gui_basics/juce_gui_basics.h>

class VexolundAudioProcessor;

namespace vexolund
{
// The "MASS" panel: spectrum of the input and of the added bass, 20-200 Hz.
class MassDisplay : public juce::Component
{
public:
    explicit MassDisplay (VexolundAudioProcessor& processorToShow);
    ~MassDisplay() override;

    void paint (juce::Graphics& g) override;

    // Called by the editor's timer: takes the new samples and analyses them.
    void updateAnalysis();

    VexolundAudioProcessor& processor;
};
} // namespace vexolund
