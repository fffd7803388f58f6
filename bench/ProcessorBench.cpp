// Throughput of processBlock, for both of the engine's paths (the wide passes
// that AVX2 allows and the per-frame chain) side by side, against a floor pass
// that only reads and writes the same buffer once; and both paths over a
// range of block sizes.

#include "processor/VexolundAudioProcessor.h"
#include "support/TestHelpers.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr double benchRate = 48000.0;
constexpr int benchBlock = 512;

struct FactoryRow
{
    const char* id;
    float value;
};

// The values of "Factory/04 Wreck the Trawl": every stage of the chain on.
constexpr FactoryRow wreckTheTrawl[] = { { "sub", 0.58f },     { "body", 0.72f },      { "bite", 0.72f },
                                         { "movement", 0.6f }, { "monoLows", 1.0f },   { "follow", 1.0f },
                                         { "drive", 1.0f },    { "killTrench", 1.0f }, { "mix", 0.82f },
                                         { "output", -4.0f } };

void fillSignal (juce::AudioBuffer<float>& buffer)
{
    juce::Random random (1234);
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (
                ch, i, vexotest::sine (80.0 + 20.0 * ch, benchRate, i, 0.4f) + 0.05f * (random.nextFloat() - 0.5f));
}

void setCounters (benchmark::State& state, int channels, int blockSize)
{
    const auto samples = static_cast<double> (state.iterations()) * blockSize;
    state.counters["ns_per_frame"] =
        benchmark::Counter (samples * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // Real-time factor: seconds of audio processed per second of CPU.
    state.counters["realtime_x"] = benchmark::Counter (samples / benchRate, benchmark::Counter::kIsRate);
    state.SetItemsProcessed (static_cast<int64_t> (samples) * channels);
}

using Path = VexolundAudioProcessor::EnginePath;

void runProcessor (benchmark::State& state, int channels, bool wreck, Path path, int blockSize = benchBlock)
{
    vexotest::ScopedTempHome home;
    VexolundAudioProcessor processor;
    if (path == Path::wide && ! processor.supportsWideEngine())
    {
        state.SkipWithError ("no AVX2 on this processor");
        return;
    }
    processor.requestEnginePath (path);

    if (wreck)
        for (const auto& row : wreckTheTrawl)
        {
            auto* p = processor.apvts.getParameter (row.id);
            p->setValueNotifyingHost (p->convertTo0to1 (row.value));
        }

    processor.setRateAndBufferSizeDetails (benchRate, blockSize);
    processor.prepareToPlay (benchRate, blockSize);

    // The block is processed in place again and again, as a device would
    // hand over fresh audio; the engine clamps, so the level stays bounded.
    juce::AudioBuffer<float> buffer (channels, blockSize);
    fillSignal (buffer);
    juce::MidiBuffer midi;

    for (auto _ : state)
    {
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        // Keep the capture rings from filling up: a real editor drains them.
        processor.inputFifo.finishedRead (processor.inputFifo.getNumReady());
        processor.outputFifo.finishedRead (processor.outputFifo.getNumReady());
    }

    setCounters (state, channels, blockSize);
}

// The block sizes at which the two paths are compared: where the wide path
// starts to pay off decides which one runs automatically.
void blockSizes (benchmark::internal::Benchmark* b)
{
    b->ArgName ("frames");
    for (int frames : { 1, 2, 4, 8, 12, 16, 24, 32, 64, 512 })
        b->Arg (frames);
}
} // namespace

static void BM_ProcessBlock_StereoDefaults_Wide (benchmark::State& state)
{
    runProcessor (state, 2, false, Path::wide);
}
static void BM_ProcessBlock_StereoDefaults_PerFrame (benchmark::State& state)
{
    runProcessor (state, 2, false, Path::perFrame);
}
static void BM_ProcessBlock_StereoWreckTheTrawl_Wide (benchmark::State& state)
{
    runProcessor (state, 2, true, Path::wide);
}
static void BM_ProcessBlock_StereoWreckTheTrawl_PerFrame (benchmark::State& state)
{
    runProcessor (state, 2, true, Path::perFrame);
}
static void BM_ProcessBlock_MonoDefaults_Wide (benchmark::State& state) { runProcessor (state, 1, false, Path::wide); }
static void BM_ProcessBlock_MonoDefaults_PerFrame (benchmark::State& state)
{
    runProcessor (state, 1, false, Path::perFrame);
}

static void BM_BlockSize_StereoDefaults_Wide (benchmark::State& state)
{
    runProcessor (state, 2, false, Path::wide, (int) state.range (0));
}
static void BM_BlockSize_StereoDefaults_PerFrame (benchmark::State& state)
{
    runProcessor (state, 2, false, Path::perFrame, (int) state.range (0));
}
static void BM_BlockSize_StereoWreckTheTrawl_Wide (benchmark::State& state)
{
    runProcessor (state, 2, true, Path::wide, (int) state.range (0));
}
static void BM_BlockSize_StereoWreckTheTrawl_PerFrame (benchmark::State& state)
{
    runProcessor (state, 2, true, Path::perFrame, (int) state.range (0));
}

// Reads and writes every sample of the same stereo buffer once: the cost of
// merely touching the block.
static void BM_FloorPass_Stereo (benchmark::State& state)
{
    juce::AudioBuffer<float> buffer (2, benchBlock);
    fillSignal (buffer);

    for (auto _ : state)
    {
        for (int ch = 0; ch < 2; ++ch)
        {
            auto* d = buffer.getWritePointer (ch);
            for (int i = 0; i < benchBlock; ++i)
                d[i] = d[i] * 0.5f + 0.25f;
        }
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    setCounters (state, 2, benchBlock);
}

BENCHMARK (BM_ProcessBlock_StereoDefaults_Wide);
BENCHMARK (BM_ProcessBlock_StereoDefaults_PerFrame);
BENCHMARK (BM_ProcessBlock_StereoWreckTheTrawl_Wide);
BENCHMARK (BM_ProcessBlock_StereoWreckTheTrawl_PerFrame);
BENCHMARK (BM_ProcessBlock_MonoDefaults_Wide);
BENCHMARK (BM_ProcessBlock_MonoDefaults_PerFrame);
BENCHMARK (BM_FloorPass_Stereo);
BENCHMARK (BM_BlockSize_StereoDefaults_Wide)->Apply (blockSizes);
BENCHMARK (BM_BlockSize_StereoDefaults_PerFrame)->Apply (blockSizes);
BENCHMARK (BM_BlockSize_StereoWreckTheTrawl_Wide)->Apply (blockSizes);
BENCHMARK (BM_BlockSize_StereoWreckTheTrawl_PerFrame)->Apply (blockSizes);
