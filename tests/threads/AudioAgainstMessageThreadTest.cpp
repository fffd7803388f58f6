// The audio thread runs processBlock without pause while this (the message)
// thread does what the editor and the standalone wrapper do with the same
// processor. Built with ThreadSanitizer in CI, where any data race ends the
// run; in the ordinary build it still checks what a reader can observe: the
// capture rings deliver whole samples in the order written, the published
// meter values stay in their range and the output stays sane.

#include "processor/VexolundAudioProcessor.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace
{
using Clock = std::chrono::steady_clock;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// The input counts samples without ever wrapping: sample k carries the
// positive normal float whose bit pattern is the smallest normal's plus k,
// on both channels. Floats of one sign order like their bit patterns, and the
// mono mix (v + v) * 0.5 gives v back exactly, so each sample in the input
// ring tells where it came from, even after the reader has been starved for
// longer than any counter of 2^24 exact float steps would last. (A wrapping
// counter cannot tell a forward jump of more than half its wrap from a step
// back.)
constexpr std::uint32_t firstCounterBits = 0x00800000u; // FLT_MIN: never a denormal, which DAZ would zero
constexpr std::uint32_t lastCounterBits = 0x7e800000u; // far below FLT_MAX / 2, so v + v stays finite

float counterSample (std::uint32_t k)
{
    const std::uint32_t bits = firstCounterBits + k;
    float v;
    std::memcpy (&v, &bits, sizeof v);
    return v;
}

// The count a ring sample carries, or -1 for a value no sample of the input had.
long long counterOf (float v)
{
    std::uint32_t bits;
    std::memcpy (&bits, &v, sizeof bits);
    if (bits < firstCounterBits || bits >= lastCounterBits)
        return -1;
    return (long long) (bits - firstCounterBits);
}

std::chrono::duration<double> stressDuration()
{
    // The sanitizer build sets a longer run through the environment.
    if (const char* s = std::getenv ("VEXOLUND_STRESS_SECONDS"))
        return std::chrono::duration<double> (std::max (0.1, std::atof (s)));
    return std::chrono::duration<double> (0.75);
}

enum Activity : unsigned
{
    drainRings = 1u << 0,
    readMeters = 1u << 1,
    changeParameters = 1u << 2,
    copyAndReplaceState = 1u << 3,
    saveAndRestoreHostState = 1u << 4,
    loadPresets = 1u << 5,
    restartDevice = 1u << 6,
    everything = (1u << 7) - 1u
};

struct Scenario
{
    const char* name;
    unsigned activities;
};

// The editor always drains the rings and paints the meters; each scenario
// adds one more thing done while audio runs, and the last does them all.
const Scenario scenarios[] = {
    { "EditorOnly", drainRings | readMeters },
    { "ParameterChanges", drainRings | readMeters | changeParameters },
    { "StateCopyAndReplace", drainRings | readMeters | copyAndReplaceState },
    { "HostStateSaveAndRestore", drainRings | readMeters | saveAndRestoreHostState },
    { "PresetLoads", drainRings | readMeters | loadPresets },
    { "DeviceRestarts", drainRings | readMeters | restartDevice },
    { "Everything", everything },
};

class AudioAgainstMessageThread : public ::testing::TestWithParam<Scenario>
{
protected:
    // What the app's player does around each block: the processor is only
    // prepared or released under the same lock that each block runs under.
    juce::CriticalSection playerLock;
    std::atomic<bool> stop { false };
    std::atomic<long long> blocksProcessed { 0 };
    std::atomic<long long> badOutputSamples { 0 };

    void audioThread (VexolundAudioProcessor& processor)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        std::uint32_t counter = 0;
        int round = 0;

        while (! stop.load())
        {
            // Block sizes vary as the device's splitter may hand them on.
            const int n = 1 + (round++ * 97) % blockSize;
            buffer.setSize (2, n, false, false, true);
            for (int i = 0; i < n; ++i)
            {
                const float v = counterSample (counter);
                buffer.setSample (0, i, v);
                buffer.setSample (1, i, v);
                // Two billion samples are beyond any stress run's length.
                if (counter + 1 < lastCounterBits - firstCounterBits)
                    ++counter;
            }

            {
                const juce::ScopedLock sl (playerLock);
                processor.processBlock (buffer, midi);
            }

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < n; ++i)
                {
                    const float y = buffer.getSample (ch, i);
                    if (! std::isfinite (y) || std::abs (y) > 16.0f)
                        badOutputSamples.fetch_add (1);
                }

            blocksProcessed.fetch_add (1);
        }
    }
};

// The reader side of both rings as the mass display runs it on each tick.
struct RingReader
{
    long long samplesRead = 0;
    long long outOfOrder = 0;
    long long notACounterValue = 0;
    long long outputOutOfRange = 0;
    long long lastCounter = -1;
    std::vector<float> in = std::vector<float> (4096), out = std::vector<float> (4096);

    void drain (VexolundAudioProcessor& p)
    {
        const int n = std::min ({ p.inputFifo.getNumReady(), p.outputFifo.getNumReady(), 4096 });
        if (n <= 0)
            return;

        copyOut (p.inputFifo, p.inputCapture, in, n);
        copyOut (p.outputFifo, p.outputCapture, out, n);

        for (int i = 0; i < n; ++i)
        {
            const long long k = counterOf (in[(size_t) i]);
            if (k < 0)
            {
                ++notACounterValue;
                continue;
            }
            // The writer drops samples only when the ring is full, so the
            // count may jump forward, but never back.
            if (k <= lastCounter)
                ++outOfOrder;
            lastCounter = k;

            const float y = out[(size_t) i];
            if (! std::isfinite (y) || std::abs (y) > 16.0f)
                ++outputOutOfRange;
        }
        samplesRead += n;
    }

    static void
        copyOut (juce::AbstractFifo& fifo, const VexolundCaptureStorage& storage, std::vector<float>& dest, int n)
    {
        int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
        fifo.prepareToRead (n, start1, size1, start2, size2);
        std::copy_n (storage.begin() + start1, size1, dest.begin());
        std::copy_n (storage.begin() + start2, size2, dest.begin() + size1);
        fifo.finishedRead (size1 + size2);
    }
};

bool meterValueIsSane (float db) { return std::isfinite (db) && db >= -100.0f && db <= 24.09f; }

void setParameter (VexolundAudioProcessor& p, const char* id, float value)
{
    auto* parameter = p.apvts.getParameter (id);
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    parameter->endChangeGesture();
}
} // namespace

TEST_P (AudioAgainstMessageThread, SharesOnlyWhatIsMeantToBeShared)
{
    const auto activities = GetParam().activities;
    vexotest::ProcessorHarness harness (sampleRate, blockSize);
    auto& p = *harness.processor;

    // A user preset on disk, so that loading by name also reads a file.
    p.presetManager.currentPresetName = "Mine/Stress";
    setParameter (p, vexolund::ParamIds::drive, 1.0f);
    p.presetManager.saveCurrentPreset();
    const auto presetNames = p.presetManager.getAvailablePresets();
    ASSERT_FALSE (presetNames.isEmpty());

    std::thread audio ([this, &p] { audioThread (p); });

    RingReader reader;
    juce::Random random (1234);
    long long meterReads = 0, badMeterValues = 0, rounds = 0;
    const auto deadline = Clock::now() + stressDuration();

    while (Clock::now() < deadline || rounds == 0 || blocksProcessed.load() == 0)
    {
        ++rounds;

        if (activities & drainRings)
            reader.drain (p);

        if (activities & readMeters)
        {
            for (const auto* values : { &p.inputRmsDb, &p.outputRmsDb, &p.inputPeakDb, &p.outputPeakDb })
                for (const auto& v : *values)
                {
                    ++meterReads;
                    if (! meterValueIsSane (v))
                        ++badMeterValues;
                }
        }

        if (activities & changeParameters)
        {
            const auto* id = vexolund::parameterIdsInHostOrder[(size_t) random.nextInt ((int) vexolund::numParameters)];
            auto* parameter = p.apvts.getParameter (id);
            parameter->setValueNotifyingHost (random.nextFloat());
        }

        if (activities & copyAndReplaceState)
        {
            auto state = p.apvts.copyState();
            auto child = state.getChild (random.nextInt (state.getNumChildren()));
            child.setProperty ("value", random.nextFloat(), nullptr);
            p.apvts.replaceState (state);
        }

        if (activities & saveAndRestoreHostState)
        {
            juce::MemoryBlock saved;
            p.getStateInformation (saved);
            p.setStateInformation (saved.getData(), (int) saved.getSize());
            EXPECT_FALSE (p.presetManager.isModified());
        }

        if (activities & loadPresets)
        {
            p.presetManager.loadPreset (presetNames[random.nextInt (presetNames.size())]);
            (void) p.presetManager.isModified();
        }

        if ((activities & restartDevice) && rounds % 8 == 0)
        {
            // The device stops and starts again, as the wrapper's player does it.
            const double rate = rounds % 16 == 0 ? 44100.0 : sampleRate;
            const juce::ScopedLock sl (playerLock);
            p.releaseResources();
            p.setRateAndBufferSizeDetails (rate, blockSize);
            p.prepareToPlay (rate, blockSize);
        }

        // The editor reads the rate for its analysis.
        EXPECT_GT (p.getSampleRate(), 0.0);
        std::this_thread::yield();
    }

    stop = true;
    audio.join();

    // Whatever is still in the rings must read back just as well.
    reader.drain (p);

    EXPECT_GT (blocksProcessed.load(), 0);
    EXPECT_EQ (badOutputSamples.load(), 0);
    EXPECT_EQ (badMeterValues, 0) << "of " << meterReads << " meter reads";
    if (activities & drainRings)
    {
        EXPECT_GT (reader.samplesRead, 0);
        EXPECT_EQ (reader.notACounterValue, 0) << "of " << reader.samplesRead << " samples read";
        EXPECT_EQ (reader.outOfOrder, 0) << "of " << reader.samplesRead << " samples read";
        EXPECT_EQ (reader.outputOutOfRange, 0) << "of " << reader.samplesRead << " samples read";
    }
}

INSTANTIATE_TEST_SUITE_P (Scenarios,
                          AudioAgainstMessageThread,
                          ::testing::ValuesIn (scenarios),
                          [] (const ::testing::TestParamInfo<Scenario>& info)
                          { return std::string (info.param.name); });
