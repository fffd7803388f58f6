// The editor's message-thread cost: one full paint of the panel, and one
// 33 ms timer tick with live audio, alone and with the painting of the
// regions it repaints (the mass display and both meters, over the panel
// background that every paint draws in full).

#include "editor/VexolundAudioProcessorEditor.h"
#include "processor/VexolundAudioProcessor.h"
#include "support/TestHelpers.h"

#include <benchmark/benchmark.h>

#include <chrono>

// Reaches the private tick and the children it repaints.
struct VexolundEditorTestAccess
{
    static void tick (VexolundAudioProcessorEditor& e) { e.timerCallback(); }

    static juce::RectangleList<int> tickRepaintArea (VexolundAudioProcessorEditor& e)
    {
        juce::RectangleList<int> area;
        area.add (e.massDisplay->getBounds());
        area.add (e.inputMeter->getBounds());
        area.add (e.outputMeter->getBounds());
        return area;
    }
};

namespace
{
constexpr double benchRate = 48000.0;
constexpr int benchBlock = 512;
constexpr int samplesPerTick = 1584; // 33 ms at 48 kHz

// A processor playing a bass line, and its editor at the requested size.
class LiveEditor
{
public:
    LiveEditor (int width, int height)
    {
        processor.setRateAndBufferSizeDetails (benchRate, benchBlock);
        processor.prepareToPlay (benchRate, benchBlock);
        editor = std::make_unique<VexolundAudioProcessorEditor> (processor);
        editor->setSize (width, height);
        image = juce::Image (juce::Image::ARGB, width, height, true);
    }

    ~LiveEditor() { editor.reset(); }

    // The audio of one timer period, in device-sized blocks.
    void playOneTickOfAudio()
    {
        juce::MidiBuffer midi;
        for (int done = 0; done < samplesPerTick; done += benchBlock)
        {
            const int n = std::min (benchBlock, samplesPerTick - done);
            buffer.setSize (2, n, false, false, true);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < n; ++i)
                    buffer.setSample (ch,
                                      i,
                                      vexotest::sine (55.0, benchRate, (int) (position + i), 0.5f)
                                          + vexotest::sine (110.0 + ch, benchRate, (int) (position + i), 0.2f));
            processor.processBlock (buffer, midi);
            position += n;
        }
    }

    void paint (const juce::RectangleList<int>* clip)
    {
        juce::Graphics g (image);
        if (clip != nullptr)
            g.reduceClipRegion (*clip);
        editor->paintEntireComponent (g, true);
    }

    vexotest::ScopedTempHome home;
    VexolundAudioProcessor processor;
    std::unique_ptr<VexolundAudioProcessorEditor> editor;
    juce::Image image;
    juce::AudioBuffer<float> buffer { 2, benchBlock };
    long long position = 0;
};

// Share of the 33 ms timer period that the timed part of one iteration
// takes, averaged over the iterations.
class BudgetMeter
{
public:
    void start() { began = std::chrono::steady_clock::now(); }
    void stop() { total += std::chrono::steady_clock::now() - began; }

    void report (benchmark::State& state) const
    {
        const double percent = std::chrono::duration<double> (total).count() / 0.033 * 100.0;
        state.counters["budget_pct"] = benchmark::Counter (percent, benchmark::Counter::kAvgIterations);
    }

private:
    std::chrono::steady_clock::time_point began;
    std::chrono::steady_clock::duration total {};
};

void BM_EditorFullPaint (benchmark::State& state)
{
    LiveEditor live ((int) state.range (0), (int) state.range (1));
    live.playOneTickOfAudio();
    VexolundEditorTestAccess::tick (*live.editor);

    for (auto _ : state)
    {
        live.paint (nullptr);
        benchmark::ClobberMemory();
    }
}
BENCHMARK (BM_EditorFullPaint)->Args ({ 1280, 720 })->Args ({ 1920, 1080 })->Unit (benchmark::kMillisecond);

void BM_EditorTimerTick (benchmark::State& state)
{
    LiveEditor live ((int) state.range (0), (int) state.range (1));
    BudgetMeter budget;

    for (auto _ : state)
    {
        state.PauseTiming();
        live.playOneTickOfAudio();
        state.ResumeTiming();

        budget.start();
        VexolundEditorTestAccess::tick (*live.editor);
        budget.stop();
    }
    budget.report (state);
}
BENCHMARK (BM_EditorTimerTick)->Args ({ 1280, 720 })->Args ({ 1920, 1080 })->Unit (benchmark::kMillisecond);

void BM_EditorTimerTickWithRepaints (benchmark::State& state)
{
    LiveEditor live ((int) state.range (0), (int) state.range (1));
    const auto repainted = VexolundEditorTestAccess::tickRepaintArea (*live.editor);
    BudgetMeter budget;

    for (auto _ : state)
    {
        state.PauseTiming();
        live.playOneTickOfAudio();
        state.ResumeTiming();

        budget.start();
        VexolundEditorTestAccess::tick (*live.editor);
        live.paint (&repainted);
        benchmark::ClobberMemory();
        budget.stop();
    }
    budget.report (state);
}
BENCHMARK (BM_EditorTimerTickWithRepaints)->Args ({ 1280, 720 })->Args ({ 1920, 1080 })->Unit (benchmark::kMillisecond);
} // namespace
