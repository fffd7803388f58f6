#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class VexolundAudioProcessor;

namespace vexolund
{
// One stereo level meter: 2 x 18 segments from -60 dB to 0 dB lit by the
// smoothed RMS levels, a peak line per column, a nameplate, the title and a
// dB scale. It keeps no state: every paint draws the processor's published
// values as they are at its start.
class SegmentMeter : public juce::Component
{
public:
    SegmentMeter (VexolundAudioProcessor& processorToShow, bool isInputMeter);
    ~SegmentMeter() override;

    void paint (juce::Graphics& g) override;

    VexolundAudioProcessor& processor;
    const bool isInput;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SegmentMeter)
};
} // namespace vexolund
