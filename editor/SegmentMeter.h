#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class VexolundAudioProcessor;

namespace vexolund
{
// One stereo level meter: 2 x 18 segments, peak lines, title and dB scale.
class SegmentMeter : public juce::Component
{
public:
    SegmentMeter (VexolundAudioProcessor& processorToShow, bool isInputMeter);
    ~SegmentMeter() override;

    void paint (juce::Graphics& g) override;

    VexolundAudioProcessor& processor;
    const bool isInput;
};
} // namespace vexolund
