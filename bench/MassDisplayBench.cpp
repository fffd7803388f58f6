// Cost of the editor's per-frame work on the message thread: one analysis
// tick of the mass display, one paint of the display and of a meter, against
// the 33 ms the editor's timer allows per frame.

#include "editor/MassDisplay.h"
#include "editor/SegmentMeter.h"
#include "editor/VexolundImages.h"
#include "processor/VexolundAudioProcessor.h"
#include "support/TestHelpers.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace
{
constexpr double benchRate = 48000.0;
constexpr int hopAt48k = 1600;

float bassLine (long long i)
{
    return vexotest::sine (82.0, benchRate, (int) i, 0.35f) + vexotest::sine (41.0, benchRate, (int) i, 0.15f);
}

// Pushes count samples of the bass line (input) and of it with an added sub
// (output) into the processor's capture rings.
void pushSamples (VexolundAudioProcessor& p, long long& position, int count)
{
    juce::AudioBuffer<float> input (1, count), output (1, count);
    for (int i = 0; i < count; ++i)
    {
        input.setSample (0, i, bassLine (position + i));
        output.setSample (0, i, bassLine (position + i) + vexotest::sine (41.0, benchRate, (int) (position + i), 0.3f));
    }
    VexolundSpectrumCapture::push (input, p.inputFifo, p.inputCapture);
    VexolundSpectrumCapture::push (output, p.outputFifo, p.outputCapture);
    position += count;
}

// A display that has analysed a second of audio, so that bands, scale and
// glow layers are in their running state.
void warmUp (vexolund::MassDisplay& display, VexolundAudioProcessor& p, long long& position)
{
    for (int tick = 0; tick < 30; ++tick)
    {
        pushSamples (p, position, hopAt48k);
        display.updateAnalysis();
    }
}

// A full tick of 4096 samples that runs three passes (six transforms) at
// 48 kHz: each timed tick starts one sample short of a pass (1599 + 4096
// samples cross the hop three times and leave 895); an untimed top-up of 704
// samples brings the counter back to 1599 without a pass.
void BM_MassDisplayTick48kThreePasses (benchmark::State& state)
{
    vexotest::ProcessorHarness harness (benchRate, 512);
    auto& p = *harness.processor;
    auto display = std::make_unique<vexolund::MassDisplay> (p);
    long long position = 0;

    warmUp (*display, p, position); // ends with the counter at 0
    pushSamples (p, position, hopAt48k - 1);
    display->updateAnalysis();

    for (auto _ : state)
    {
        state.PauseTiming();
        pushSamples (p, position, 4096);
        state.ResumeTiming();

        display->updateAnalysis();

        state.PauseTiming();
        pushSamples (p, position, 4800 - 4096);
        display->updateAnalysis();
        state.ResumeTiming();
    }

    state.counters["transforms"] = 6;
}
BENCHMARK (BM_MassDisplayTick48kThreePasses)->Unit (benchmark::kMicrosecond);

// One order-14 magnitude transform alone, as the analysis runs it: shows how
// much of a tick is the framework's FFT.
void BM_FftOrder14FrequencyOnly (benchmark::State& state)
{
    juce::dsp::FFT fft (14);
    std::vector<float> source (32768, 0.0f), work (32768);
    for (int i = 0; i < 16384; ++i)
        source[(size_t) i] = bassLine (i);

    for (auto _ : state)
    {
        std::copy (source.begin(), source.end(), work.begin());
        fft.performFrequencyOnlyForwardTransform (work.data(), false);
        benchmark::DoNotOptimize (work.data());
    }
}
BENCHMARK (BM_FftOrder14FrequencyOnly)->Unit (benchmark::kMicrosecond);

void BM_MassDisplayPaint (benchmark::State& state)
{
    vexotest::ProcessorHarness harness (benchRate, 512);
    auto& p = *harness.processor;
    auto display = std::make_unique<vexolund::MassDisplay> (p);
    long long position = 0;
    warmUp (*display, p, position);

    const auto w = (int) state.range (0), h = (int) state.range (1);
    display->setSize (w, h);
    juce::Image image (juce::Image::ARGB, w, h, true);

    for (auto _ : state)
    {
        juce::Graphics g (image);
        display->paintEntireComponent (g, false);
    }
}
BENCHMARK (BM_MassDisplayPaint)->Args ({ 960, 302 })->Args ({ 1440, 453 })->Unit (benchmark::kMicrosecond);

// Breakdown of a display paint: one stretched draw of the overlay picture
// (1916 x 821, shrunk) and of one 176 x 72 glow layer (enlarged) into the
// default plot area, both through the framework's software resampling.
void BM_StretchedImageIntoPlot (benchmark::State& state)
{
    const bool overlay = state.range (0) != 0;
    juce::Image glow (juce::Image::ARGB, 176, 72, true);
    glow.clear (glow.getBounds(), juce::Colour (0x8039D6EF));
    const auto& source = overlay ? vexolund::bassOverlay() : glow;
    if (! source.isValid())
    {
        state.SkipWithError ("no overlay picture in this build");
        return;
    }

    juce::Image image (juce::Image::ARGB, 960, 302, true);
    const juce::Rectangle<float> plot { 54.0f, 46.0f, 852.0f, 217.0f };

    for (auto _ : state)
    {
        juce::Graphics g (image);
        g.setOpacity (overlay ? 0.1f : 1.0f);
        g.drawImage (
            source, overlay ? plot.reduced (12.78f, 7.595f) : plot, juce::RectanglePlacement::stretchToFit, false);
    }
    state.SetLabel (overlay ? "overlay" : "glow layer");
}
BENCHMARK (BM_StretchedImageIntoPlot)->Arg (1)->Arg (0)->Unit (benchmark::kMicrosecond);

// The meter at the editor's design size and at 1920 wide (the size beside a
// 1440 x 453 display).
void BM_SegmentMeterPaint (benchmark::State& state)
{
    vexotest::ProcessorHarness harness (benchRate, 512);
    auto& p = *harness.processor;
    p.inputRmsDb[0] = -9.0f;
    p.inputRmsDb[1] = -4.0f;
    p.inputPeakDb[0] = -3.0f;
    p.inputPeakDb[1] = -1.0f;

    vexolund::SegmentMeter meter (p, true);
    const auto w = (int) state.range (0), h = (int) state.range (1);
    meter.setSize (w, h);
    juce::Image image (juce::Image::ARGB, w, h, true);

    for (auto _ : state)
    {
        juce::Graphics g (image);
        meter.paintEntireComponent (g, false);
    }
}
BENCHMARK (BM_SegmentMeterPaint)->Args ({ 106, 302 })->Args ({ 159, 453 })->Unit (benchmark::kMicrosecond);

// Reference row: the editor's timer period, the whole budget of one frame.
void BM_FrameBudget33ms (benchmark::State& state)
{
    for (auto _ : state)
        state.SetIterationTime (0.033);
}
BENCHMARK (BM_FrameBudget33ms)->UseManualTime()->Iterations (10)->Unit (benchmark::kMicrosecond);
} // namespace
