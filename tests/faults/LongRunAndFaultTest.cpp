// Long runs and faults that a user's session meets but a short unit test
// does not: half a day of silence, the audio device stopping and starting
// mid-stream, garbage on the input and blocks of any size.

#include "processor/VexolundAudioProcessor.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

using vexotest::ProcessorHarness;

namespace
{
constexpr double rate = 48000.0;

float tone100 (long long i, int) { return vexotest::sine (100.0, rate, (int) i, 0.5f); }
float silence (long long, int) { return 0.0f; }

// Amplitude of one frequency in samples [start, start + count) of a channel.
double toneAmplitude (const std::vector<float>& v, size_t start, size_t count, double hz)
{
    double re = 0.0, im = 0.0;
    for (size_t i = 0; i < count; ++i)
    {
        const double phase = 2.0 * juce::MathConstants<double>::pi * hz * (double) i / rate;
        re += v[start + i] * std::cos (phase);
        im += v[start + i] * std::sin (phase);
    }
    return 2.0 * std::sqrt (re * re + im * im) / (double) count;
}

bool bitwiseEqual (const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (float)) == 0;
}

bool allExactlyZero (const std::vector<std::vector<float>>& channels)
{
    for (const auto& c : channels)
        for (float v : c)
            if (v != 0.0f)
                return false;
    return true;
}

bool allSane (const std::vector<std::vector<float>>& channels)
{
    for (const auto& c : channels)
        for (float v : c)
            if (! std::isfinite (v) || std::abs (v) > 16.0f || std::fpclassify (v) == FP_SUBNORMAL)
                return false;
    return true;
}

void expectEngineStateFinite (const VexolundAudioProcessor& p)
{
    for (size_t l = 0; l < 2; ++l)
    {
        for (float v : { p.lowBandState[l],
                         p.bassBandState[l],
                         p.levelEnvelope[l],
                         p.trackedHz[l],
                         p.glideHz[l],
                         p.trackConfidence[l],
                         p.previousLow[l],
                         p.subPhase[l],
                         p.movementPhase[l],
                         p.trenchStageA.s1[l],
                         p.trenchStageA.s2[l],
                         p.trenchStageB.s1[l],
                         p.trenchStageB.s2[l] })
            EXPECT_TRUE (std::isfinite (v)) << "lane " << l;
        EXPECT_GE (p.subPhase[l], 0.0f);
        EXPECT_LT (p.subPhase[l], 6.2831855f);
        EXPECT_GE (p.movementPhase[l], 0.0f);
        EXPECT_LT (p.movementPhase[l], 6.2831855f);
    }
}
} // namespace

//==============================================================================
// About 12.4 hours of silence at 48 kHz take the crossing counter to its
// limit. The counter is set close to it instead of running that long; the
// rest of the engine state is what silence leaves, so the run is the same.
struct LongSilenceCase
{
    const char* what;
    std::int32_t counterAtStart;
    int silentSamples;
};

class LongSilence : public ::testing::TestWithParam<LongSilenceCase>
{
};

TEST_P (LongSilence, ThenAToneStillTracks)
{
    const auto& c = GetParam();
    ProcessorHarness h (rate);
    auto& p = *h.processor;
    // Without movement the sub's level does not depend on where the LFO
    // happens to be, so it can be compared with a short-silence run.
    h.setParameter (vexolund::ParamIds::movement, 0.0f);
    h.render (4800, silence);
    p.samplesSinceCrossing = { c.counterAtStart, c.counterAtStart };

    const auto quiet = h.render (c.silentSamples, silence);
    EXPECT_TRUE (allExactlyZero (quiet)) << "silence must stay exactly silent";
    const auto expected = (std::int32_t) ((std::uint32_t) c.counterAtStart + (std::uint32_t) c.silentSamples);
    EXPECT_EQ (p.samplesSinceCrossing[0], expected);
    EXPECT_EQ (p.samplesSinceCrossing[1], expected);

    // One second of a 100 Hz tone: tracked within a few cycles, the sub an
    // octave down at 50 Hz, exactly as after a short silence.
    const auto out = h.render ((long long) rate, tone100);
    for (size_t l = 0; l < 2; ++l)
    {
        EXPECT_FLOAT_EQ (p.trackedHz[l], 100.0f) << "lane " << l;
        EXPECT_NEAR (p.glideHz[l], 100.0f, 0.01f) << "lane " << l;
        EXPECT_GE (p.samplesSinceCrossing[l], 0);
        EXPECT_LT (p.samplesSinceCrossing[l], 480);
    }
    const auto half = (size_t) (rate / 2);
    EXPECT_GT (toneAmplitude (out[0], half, half, 50.0), 0.05) << "no sub-octave after the long silence";

    // Against the same tone after a short silence, all that may differ is
    // the oscillators' phase: the sub's level must be the same.
    ProcessorHarness fresh (rate);
    fresh.setParameter (vexolund::ParamIds::movement, 0.0f);
    const auto reference = fresh.render ((long long) rate, tone100);
    EXPECT_NEAR (toneAmplitude (out[0], half, half, 50.0), toneAmplitude (reference[0], half, half, 50.0), 0.002);
}

INSTANTIATE_TEST_SUITE_P (
    CounterNearItsLimit,
    LongSilence,
    ::testing::Values (
        LongSilenceCase { "ToneArrivesJustBeforeTheWrap", std::numeric_limits<std::int32_t>::max() - 200, 100 },
        LongSilenceCase { "ToneArrivesRightAtTheWrap", std::numeric_limits<std::int32_t>::max() - 4800, 4800 },
        LongSilenceCase { "ToneArrivesAfterTheWrap", std::numeric_limits<std::int32_t>::max() - 2000, 9600 },
        LongSilenceCase { "ToneArrivesLongAfterTheWrap", std::numeric_limits<std::int32_t>::min() + 10, 48000 }),
    [] (const ::testing::TestParamInfo<LongSilenceCase>& paramInfo) { return std::string (paramInfo.param.what); });

//==============================================================================
// The device stops (releaseResources) and starts again (prepareToPlay),
// possibly at another rate, while a tone plays. Whatever ran before, the
// restarted processor must sound exactly like a new one.
struct RestartCase
{
    const char* what;
    bool releaseFirst;
    double restartRate;
    bool killTrench;
};

class DeviceRestart : public ::testing::TestWithParam<RestartCase>
{
};

TEST_P (DeviceRestart, StartsFromSilenceLikeANewProcessor)
{
    const auto& c = GetParam();
    ProcessorHarness h (rate);
    auto& p = *h.processor;
    h.setParameter (vexolund::ParamIds::killTrench, c.killTrench ? 1.0f : 0.0f);
    h.setParameter (vexolund::ParamIds::movement, 0.8f);
    h.render (30000, tone100);

    const float rmsDbBefore = p.outputRmsDb[0];
    const int ringBefore = p.outputFifo.getNumReady();

    if (c.releaseFirst)
        p.releaseResources();
    p.setRateAndBufferSizeDetails (c.restartRate, 512);
    p.prepareToPlay (c.restartRate, 512);

    // Meter values and rings are left alone: they glide on and keep what
    // the editor has not read yet.
    EXPECT_EQ ((float) p.outputRmsDb[0], rmsDbBefore);
    EXPECT_EQ (p.outputFifo.getNumReady(), ringBefore);

    // A block of silence right after the restart is exact silence.
    ProcessorHarness restartedView (c.restartRate);
    h.position = 0;
    EXPECT_TRUE (allExactlyZero (h.render (2048, silence)));

    // From here on, sample for sample what a new processor makes of the
    // same input (silence then the tone).
    restartedView.setParameter (vexolund::ParamIds::killTrench, c.killTrench ? 1.0f : 0.0f);
    restartedView.setParameter (vexolund::ParamIds::movement, 0.8f);
    restartedView.render (2048, silence);
    auto tone = [&c] (long long i, int) { return vexotest::sine (100.0, c.restartRate, (int) i, 0.5f); };
    const auto after = h.render (24000, tone);
    const auto fresh = restartedView.render (24000, tone);
    for (size_t ch = 0; ch < 2; ++ch)
        EXPECT_TRUE (bitwiseEqual (after[ch], fresh[ch])) << "channel " << ch;
}

INSTANTIATE_TEST_SUITE_P (MidStream,
                          DeviceRestart,
                          ::testing::Values (RestartCase { "StopThenStart", true, rate, false },
                                             RestartCase { "StartWithoutStop", false, rate, false },
                                             RestartCase { "StopThenStartAtAnotherRate", true, 44100.0, false },
                                             RestartCase { "StopThenStartWithKillTrench", true, rate, true }),
                          [] (const ::testing::TestParamInfo<RestartCase>& paramInfo)
                          { return std::string (paramInfo.param.what); });

//==============================================================================
// Garbage on the input: random bit patterns (NaN, infinities, denormals and
// huge values among them) for ten seconds, with every switch on.
TEST (FaultyInput, RandomBitPatternsNeverEscapeAndTheEngineRecovers)
{
    ProcessorHarness h (rate);
    auto& p = *h.processor;
    for (const char* id : { vexolund::ParamIds::drive, vexolund::ParamIds::killTrench })
        h.setParameter (id, 1.0f);

    juce::Random random (20240607);
    const auto garbage = h.render ((long long) (10 * rate),
                                   [&random] (long long, int)
                                   {
                                       const auto bits = (std::uint32_t) random.nextInt();
                                       float v;
                                       std::memcpy (&v, &bits, sizeof v);
                                       return v;
                                   });
    EXPECT_TRUE (allSane (garbage)) << "every output sample finite, normal and within +-16";
    expectEngineStateFinite (p);
    for (const auto* values : { &p.inputRmsDb, &p.outputRmsDb, &p.inputPeakDb, &p.outputPeakDb })
        for (const auto& v : *values)
        {
            EXPECT_TRUE (std::isfinite ((float) v));
            EXPECT_LE ((float) v, 24.09f);
        }

    // Afterwards a tone is tracked again and the sub comes back.
    h.render ((long long) rate, silence);
    const auto out = h.render ((long long) rate, tone100);
    EXPECT_TRUE (allSane (out));
    EXPECT_FLOAT_EQ (p.trackedHz[0], 100.0f);
    EXPECT_GT (toneAmplitude (out[0], (size_t) (rate / 2), (size_t) (rate / 2), 50.0), 0.05);
}

// The device's splitter may hand on blocks of any size up to the announced
// one, and a block may be empty: only the samples matter, not how they are
// cut into blocks (the parameters stay constant here).
TEST (BlockSizes, AnyPartitionGivesTheSameSamples)
{
    auto signal = [] (long long i, int ch)
    {
        if (i % 4801 == 17)
            return std::numeric_limits<float>::quiet_NaN();
        return vexotest::sine (100.0 + 40.0 * ch, rate, (int) i, 0.5f) + (i > 20000 ? 0.3f : 0.0f);
    };

    ProcessorHarness regular (rate, 512);
    const auto expected = regular.render (48000, signal);

    ProcessorHarness irregular (rate, 512);
    auto& p = *irregular.processor;
    std::vector<std::vector<float>> got (2);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    const int sizes[] = { 0, 1, 511, 512, 7, 0, 300, 2, 64, 129 };
    for (long long done = 0, round = 0; done < 48000; ++round)
    {
        const int n = (int) std::min<long long> (sizes[round % (long long) std::size (sizes)], 48000 - done);
        buffer.setSize (2, n, false, false, true);
        vexotest::fill (buffer, done, signal);
        p.processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            got[(size_t) ch].insert (
                got[(size_t) ch].end(), buffer.getReadPointer (ch), buffer.getReadPointer (ch) + n);
        done += n;
    }

    for (size_t ch = 0; ch < 2; ++ch)
        EXPECT_TRUE (bitwiseEqual (got[ch], expected[ch])) << "channel " << ch;
}
