// What an outside document at the limits costs: restored as a host state,
// loaded as a preset file, saved both ways, and the editor's isModified()
// check, for the largest document of each kind that the program takes, and
// for those it refuses (at the check's limit where only the saved form does
// not fit, one step over the limit, and far beyond every limit).

#include "HeapCounter.h"
#include "documents/VexolundXmlGate.h"
#include "processor/VexolundAudioProcessor.h"
#include "support/LimitDocuments.h"
#include "support/TestHelpers.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <set>
#include <string>

namespace
{
using Clock = std::chrono::steady_clock;

double millisecondsSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

// The document's elements and distinct names, read without the limits.
void countDocument (const std::string& text, int& elements, int& names)
{
    // Every limit is set to its type's maximum, so the counts come out even for the documents that
    // the program refuses.
    constexpr vexolund::XmlDocumentLimits unlimited { SIZE_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX };
    elements = names = 0;
    const auto xml = vexolund::parseCheckedXml (text.data(), text.size(), unlimited);
    // A document that does not parse even without limits reports zero elements and zero names.
    if (xml == nullptr)
        return;

    std::set<juce::String> distinct;
    // This is a std::function rather than a plain lambda because the visitor calls itself for each
    // child, so the recursion goes as deep as the document nests.
    const std::function<void (const juce::XmlElement&)> visit = [&] (const juce::XmlElement& e)
    {
        ++elements;
        // Tag names and attribute names share one set: for <a b="1"><b/></a> this counts 2
        // elements and 2 distinct names.
        distinct.insert (e.getTagName());
        for (int i = 0; i < e.getNumAttributes(); ++i)
            distinct.insert (e.getAttributeName (i));
        for (const auto* child : e.getChildIterator())
            visit (*child);
    };
    visit (*xml);
    names = (int) distinct.size();
}

enum class Form
{
    largestTaken,
    atLimitUnsavable,
    overLimit,
    farBeyond
};

std::string documentOf (const vexotest::limits::LimitCase& c, Form form)
{
    switch (form)
    {
        case Form::largestTaken:
            return c.document (vexotest::limits::largestTakenCount (c));
        case Form::atLimitUnsavable:
            return c.atLimit();
        case Form::overLimit:
            return c.overLimit();
        case Form::farBeyond:
            break;
    }
    // The far-beyond document is one fixed document and does not depend on the case passed in.
    return vexotest::limits::farBeyondTheLimits();
}

void runDocument (benchmark::State& state, const vexotest::limits::LimitCase& c, Form form)
{
    // The document and its host-state form are built once, outside the timed loop.
    const auto text = documentOf (c, form);
    const auto hostState = vexotest::limits::hostStateOf (text);

    vexotest::ScopedTempHome home;
    const juce::String inputName ("Limits/Input"), savedName ("Limits/Saved");
    const auto inputFile = home.presetFolder().getChildFile (inputName + ".xml");
    inputFile.getParentDirectory().createDirectory();
    inputFile.replaceWithData (text.data(), text.size());

    VexolundAudioProcessor processor;
    auto& presets = processor.presetManager;
    juce::MemoryBlock saved;

    // These sums run over all iterations; the kAvgIterations counters below divide them by the
    // iteration count.
    double restore = 0, load = 0, save = 0, modified = 0;
    std::size_t peakExtra = 0;

    for (auto _ : state)
    {
        // The peak is reset to the current in-use count, so the peak minus heapBefore is the most
        // this iteration held beyond what was in use when it began.
        const auto heapBefore = vexobench::heapInUse();
        vexobench::resetHeapPeak();

        auto start = Clock::now();
        processor.setStateInformation (hostState.getData(), (int) hostState.getSize());
        restore += millisecondsSince (start);

        start = Clock::now();
        // This runs right after the restore in every iteration, so each load starts from the state
        // that the restore left.
        presets.loadPreset (inputName);
        load += millisecondsSince (start);

        // Saved under a name of its own, so that the input file stays.
        start = Clock::now();
        processor.getStateInformation (saved);
        presets.currentPresetName = savedName;
        presets.saveCurrentPreset();
        save += millisecondsSince (start);

        start = Clock::now();
        const bool wasModified = presets.isModified();
        modified += millisecondsSince (start);
        benchmark::DoNotOptimize (wasModified);

        // This keeps the largest extra heap of any iteration rather than an average.
        peakExtra = std::max (peakExtra, vexobench::heapPeak() - heapBefore);
    }

    // The document is counted after the loop so that the parse adds to neither the timings nor the
    // heap peak.
    int elements = 0, names = 0;
    countDocument (text, elements, names);

    // If restore sums to 50 ms over 10 iterations, restore_ms reports 5 ms.
    const auto perIteration = benchmark::Counter::kAvgIterations;
    state.counters["restore_ms"] = benchmark::Counter (restore, perIteration);
    state.counters["load_ms"] = benchmark::Counter (load, perIteration);
    state.counters["save_ms"] = benchmark::Counter (save, perIteration);
    state.counters["isModified_ms"] = benchmark::Counter (modified, perIteration);
    state.counters["restore_save_isModified_ms"] = benchmark::Counter (restore + save + modified, perIteration);
    state.counters["total_ms"] = benchmark::Counter (restore + load + save + modified, perIteration);
    state.counters["peak_extra_heap_KiB"] = (double) peakExtra / 1024.0;
    state.counters["document_bytes"] = (double) text.size();
    state.counters["elements"] = elements;
    state.counters["distinct_names"] = names;
    // This is 1 when the program takes the document, else 0, so refused forms can be told apart in
    // the output.
    state.counters["taken"] = vexotest::limits::isTaken (text) ? 1 : 0;
}

// Registered before main runs, like the BENCHMARK macro does.
const bool registered = []
{
    // This runs during static initialisation, so every name is registered before the benchmark
    // library's main lists or runs them.
    const auto cases = vexotest::limits::limitCases();
    for (const auto& c : cases)
    {
        const auto add = [&] (const char* formName, Form form)
        {
            // The case is captured by value because `cases` is local to this initialiser and is
            // gone once it returns.
            benchmark::RegisterBenchmark ((std::string ("BM_LimitDocument/") + c.name + "/" + formName).c_str(),
                                          [c, form] (benchmark::State& state) { runDocument (state, c, form); })
                ->Unit (benchmark::kMillisecond);
        };

        add ("largestTaken", Form::largestTaken);
        // This form gets its own row only when the largest taken count is below the limit's count:
        // with countAtLimit 100 and a largest taken count of 98 it is added, and with both at 100
        // it is not.
        if (vexotest::limits::largestTakenCount (c) < c.countAtLimit)
            add ("atLimitUnsavable", Form::atLimitUnsavable);
        add ("overLimit", Form::overLimit);
    }

    // This row takes the first case only because documentOf ignores the case for this form; it
    // needs limitCases() to be non-empty.
    benchmark::RegisterBenchmark ("BM_LimitDocument/farBeyondTheLimits",
                                  [c = cases.front()] (benchmark::State& state)
                                  { runDocument (state, c, Form::farBeyond); })
        ->Unit (benchmark::kMillisecond);
    return true;
}();
} // namespace
