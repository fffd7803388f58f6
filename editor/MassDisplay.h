#pragma once

#include <juce_dsp/juce_dsp.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>

class VexolundAudioProcessor;

namespace vexolund
{
class MassDisplayProbe;

// The "MASS" panel: spectrum of the input and of the added bass, 20-200 Hz.
// The editor's timer calls updateAnalysis on the message thread, which takes
// the newly captured samples, runs the FFTs every hop and redraws the glow
// layers; paint only reads what the analysis left behind.
class MassDisplay : public juce::Component
{
public:
    static constexpr int fftOrder = 14;
    static constexpr int fftSize = 1 << fftOrder;
    static constexpr int maxSamplesPerTick = 4096;
    static constexpr int numBands = 64;
    static constexpr int glowWidth = 176;
    static constexpr int glowHeight = 72;

    explicit MassDisplay (VexolundAudioProcessor& processorToShow);
    ~MassDisplay() override;

    void paint (juce::Graphics& g) override;

    // Called by the editor's timer: takes the new samples and analyses them.
    void updateAnalysis();

private:
    using Bands = std::array<float, (size_t) numBands>;
    using History = std::array<float, (size_t) fftSize>;

    void analyseSpectrum (const History& history, Bands& bands) noexcept;
    void renderGlowLayers();
    float bandHeight (float value) const noexcept;
    float bandValueAt (const Bands& bands, float t) const noexcept;

    VexolundAudioProcessor& processor;
    juce::dsp::FFT fft { fftOrder };
    History inputHistory {};
    History addedHistory {};
    History analysisWindow {};
    std::array<float, (size_t) (2 * fftSize)> fftData {};
    std::array<float, (size_t) maxSamplesPerTick> inputBlock {};
    std::array<float, (size_t) maxSamplesPerTick> outputBlock {};
    Bands inputBands {};
    Bands addedBands {};
    juce::Image inputGlow;
    juce::Image addedGlow;
    std::int32_t writePosition = 0;
    std::int32_t samplesSinceAnalysis = 0;
    float scaleReference = 0.002f;
    float bassLevel = 0.0f;

    // Lets the unit tests read and seed the analysis state.
    friend class MassDisplayProbe;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MassDisplay)
};
} // namespace vexolund
