#pragma once

#include "presets/VexolundPresetManager.h"
#include "processor/VexolundParameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>

namespace vexolund
{
// A float that one thread writes and another reads without a lock. Relaxed
// atomic access keeps it a plain 32-bit load or store on the machine while
// making the sharing well-defined in C++; a reader may see values of two
// different blocks, but every single value is whole.
class SharedFloat
{
public:
    explicit SharedFloat (float initial = 0.0f) noexcept : value (initial) {}
    SharedFloat (const SharedFloat&) = delete;
    SharedFloat& operator= (const SharedFloat&) = delete;

    SharedFloat& operator= (float v) noexcept
    {
        value.store (v, std::memory_order_relaxed);
        return *this;
    }

    operator float() const noexcept { return value.load (std::memory_order_relaxed); }

private:
    std::atomic<float> value;
};

using StereoSharedFloat = std::array<SharedFloat, 2>;
} // namespace vexolund

inline constexpr int vexolundCaptureCapacity = 65536;
using VexolundCaptureStorage = std::array<float, (size_t) vexolundCaptureCapacity>;

// Hands the audio thread's newest samples (a mono mix of the first two
// channels) to the editor through a single-producer, single-consumer ring.
class VexolundSpectrumCapture
{
public:
    static void push (const juce::AudioBuffer<float>& buffer,
                      juce::AbstractFifo& fifo,
                      std::array<float, 65536>& storage) noexcept;
};

class VexolundAudioProcessor : public juce::AudioProcessor
{
public:
    VexolundAudioProcessor();
    ~VexolundAudioProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    // The engine has two paths that give the same bits: frame by frame, and
    // (with AVX2) passes over chunks of frames. Either way, the last frames of
    // a block that do not fill a group of four run frame by frame.
    //  - automatic: the wide path for blocks of at least
    //    wideEngineMinimumFrames, when the processor has AVX2;
    //  - perFrame: always frame by frame;
    //  - wide: the wide path for every block of 4 frames or more, when the
    //    processor has AVX2 (tests and benchmarks compare the paths at any
    //    block size).
    // A request may come from any thread at any time; it takes effect at the
    // next prepareToPlay, so the path never changes while blocks run.
    enum class EnginePath
    {
        automatic,
        perFrame,
        wide
    };

    // The smallest block that automatic sends through the wide path. The
    // wide path costs more per block and less per frame: measured with both
    // paths forced (bench/ProcessorBench.cpp, BM_BlockSize_*; the table is in
    // the README), 4-frame blocks took up to a fifth longer on the wide path,
    // 8-frame blocks a tenth less with default values and a quarter less
    // with every stage on, and larger blocks less still.
    static constexpr int wideEngineMinimumFrames = 8;

    void requestEnginePath (EnginePath path) noexcept { requestedEnginePath.store (path, std::memory_order_relaxed); }
    bool supportsWideEngine() const noexcept { return wideEngineSupported; }

    // How many frames of the last block each path ran. Only processBlock
    // writes it: read it on the thread that called processBlock, after the
    // call returned.
    struct EngineFrames
    {
        int wide = 0, perFrame = 0;
    };
    EngineFrames lastBlockEngineFrames() const noexcept { return lastEngineFrames; }

    //==========================================================================
    // Parameter state and preset library.
    juce::AudioProcessorValueTreeState apvts;
    VexolundPresetManager presetManager;

    //==========================================================================
    // Bass engine state. Index 0 is the left lane, index 1 the right lane.
    struct BiquadCoefficients
    {
        float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    };

    struct BiquadState
    {
        std::array<float, 2> s1 {}, s2 {};
    };

    double dspSampleRate = 44100.0;
    float lowBandCoeff = 0.0f;
    std::array<float, 2> lowBandState {};
    float bassBandCoeff = 0.0f;
    std::array<float, 2> bassBandState {};
    BiquadCoefficients trenchCoefficients;
    BiquadState trenchStageA;
    BiquadState trenchStageB;
    std::array<float, 2> levelEnvelope {};
    std::array<float, 2> trackedHz { 55.0f, 55.0f };
    std::array<float, 2> glideHz { 55.0f, 55.0f };
    std::array<float, 2> trackConfidence {};
    std::array<float, 2> previousLow {};
    std::array<float, 2> subPhase {};
    std::array<float, 2> movementPhase {};
    std::array<std::int32_t, 2> samplesSinceCrossing {};
    bool trenchWasActive = false;

    //==========================================================================
    // Metering and capture state.
    std::array<float, 2> inputRms {};
    std::array<float, 2> outputRms {};
    std::array<float, 2> inputPeak {};
    std::array<float, 2> outputPeak {};
    juce::AbstractFifo inputFifo { vexolundCaptureCapacity };
    juce::AbstractFifo outputFifo { vexolundCaptureCapacity };
    VexolundCaptureStorage inputCapture {};
    VexolundCaptureStorage outputCapture {};
    vexolund::StereoSharedFloat inputRmsDb { vexolund::SharedFloat (-100.0f), vexolund::SharedFloat (-100.0f) };
    vexolund::StereoSharedFloat outputRmsDb { vexolund::SharedFloat (-100.0f), vexolund::SharedFloat (-100.0f) };
    vexolund::StereoSharedFloat inputPeakDb { vexolund::SharedFloat (-100.0f), vexolund::SharedFloat (-100.0f) };
    vexolund::StereoSharedFloat outputPeakDb { vexolund::SharedFloat (-100.0f), vexolund::SharedFloat (-100.0f) };

private:
    void resetEngineState() noexcept;
    void runEngine (juce::AudioBuffer<float>& buffer,
                    const std::array<float, vexolund::numParameters>& values) noexcept;
    void publishLevels (int numSamples) noexcept;

    // The parameters' atomic values, looked up once so that a block reads
    // them without touching the ID map.
    std::array<std::atomic<float>*, vexolund::numParameters> parameterValues {};

    // The smallest block that the requested path sends through the wide
    // passes (none without AVX2).
    int smallestWideBlock() const noexcept;

    // Asked of the processor once, at construction.
    const bool wideEngineSupported;
    std::atomic<EnginePath> requestedEnginePath { EnginePath::automatic };
    // Written only by construction and prepareToPlay, read by processBlock.
    int wideFromFrames;
    EngineFrames lastEngineFrames;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VexolundAudioProcessor)
};
