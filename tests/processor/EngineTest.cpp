/*
 * Tests pin the bass engine of VexolundAudioProcessor to exact numbers by reading and seeding its
 * public state directly: filter coefficients, pitch-tracker lanes, sub phase, trench sections and
 * engine-path counters. Most tests build a ProcessorHarness at a given rate and set parameters or
 * seed lane state. They then run blocks through processBlock and read back what the block changed.
 * Lane 0 and lane 1 follow the left and right channels, and several checks cover both. Order
 * matters: state seeded before a block is what its first sample sees, and an engine-path request
 * only takes effect at the next prepareToPlay.
 */
#include "processor/VexolundAudioProcessor.h"
#include "processor/VexolundSimd.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <cstring>

using vexotest::ProcessorHarness;

namespace
{
// Runs one block of constant input on both channels.
void processConstant (VexolundAudioProcessor& p, float value, int numSamples = 1, int numChannels = 2)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    for (int ch = 0; ch < numChannels; ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), value, numSamples);
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
}

// Compares raw bytes, so outputs must match bit for bit; 0.0f and -0.0f count as different here.
bool bitwiseEqual (const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (float)) == 0;
}
} // namespace

TEST (BassEngineCoefficients, MatchTheWorkedValuesAtCommonRates)
{
    struct Case
    {
        double rate;
        float low, bass, b0, b1, a1, a2;
    };
    // Reference values for two common rates; each coefficient must land within an absolute 2e-7 of
    // them.
    const Case cases[] = {
        { 48000.0, 0.9882882f, 0.9665387f, 0.9981505f, -1.9963011f, -1.9962976f, 0.9963045f },
        { 44100.0, 0.9872590f, 0.9636340f, 0.9979872f, -1.9959743f, -1.9959702f, 0.9959783f },
    };

    for (const auto& c : cases)
    {
        ProcessorHarness h (c.rate);
        const auto& p = *h.processor;
        EXPECT_EQ (p.dspSampleRate, c.rate);
        EXPECT_NEAR (p.lowBandCoeff, c.low, 2e-7f);
        EXPECT_NEAR (p.bassBandCoeff, c.bass, 2e-7f);
        EXPECT_NEAR (p.trenchCoefficients.b0, c.b0, 2e-7f);
        // b2 must equal b0 exactly, not just within tolerance.
        EXPECT_EQ (p.trenchCoefficients.b2, p.trenchCoefficients.b0);
        EXPECT_NEAR (p.trenchCoefficients.b1, c.b1, 2e-7f);
        EXPECT_NEAR (p.trenchCoefficients.a1, c.a1, 2e-7f);
        EXPECT_NEAR (p.trenchCoefficients.a2, c.a2, 2e-7f);
    }
}

TEST (BassEngineCoefficients, RatesOfOneOrLessCountAsOne)
{
    // Zero, fractional, negative and NaN rates all fall back to 1.0, and the coefficients derived
    // from that rate must still be finite.
    for (double rate : { 1.0, 0.5, 0.0, -48000.0, std::numeric_limits<double>::quiet_NaN() })
    {
        // Prepared at 48 kHz first, so the second prepareToPlay must overwrite a valid rate rather
        // than start from nothing.
        ProcessorHarness h (48000.0);
        h.processor->prepareToPlay (rate, 512);
        EXPECT_EQ (h.processor->dspSampleRate, 1.0) << rate;
        EXPECT_TRUE (std::isfinite (h.processor->lowBandCoeff));
        EXPECT_TRUE (std::isfinite (h.processor->trenchCoefficients.a1));
    }
}

TEST (BassEngineShapes, SaturateAndFastSineHitTheirWorkedValues)
{
    using namespace vexolund;
    // The engine's own shaping functions, read from lane 0.
    auto saturate = [] (float v) { return simd::lane0 (simd::saturateV (simd::splat (v))); };
    auto fastSine = [] (float p) { return simd::lane0 (simd::fastSineV (simd::splat (p))); };

    // Saturation levels off just above 1 and is odd-symmetric: 5 and 100 give the same output, and
    // -5 mirrors 5.
    EXPECT_NEAR (saturate (5.0f), 1.0000098f, 1e-7f);
    EXPECT_NEAR (saturate (-5.0f), -1.0000098f, 1e-7f);
    EXPECT_EQ (saturate (100.0f), saturate (5.0f));
    EXPECT_EQ (saturate (0.0f), 0.0f);
    // Near zero it follows tanh to within 1e-6.
    EXPECT_NEAR (saturate (0.5f), std::tanh (0.5f), 1e-6f);

    // fastSine reaches just below 1 at pi/2 and is exact at 0; at pi/6 it is only held to 2e-4 of
    // 0.5.
    EXPECT_NEAR (fastSine (pi / 2.0f), 0.99999988f, 1e-7f);
    EXPECT_NEAR (fastSine (pi / 6.0f), 0.5f, 2e-4f);
    EXPECT_NEAR (fastSine (3.0f * pi / 2.0f), -0.99999988f, 1e-6f);
    EXPECT_EQ (fastSine (0.0f), 0.0f);
}

// Sets lane state so that the next sample (input 1) is an upward crossing
// after the given number of samples since the previous one.
static void armCrossing (VexolundAudioProcessor& p, int period)
{
    for (size_t l = 0; l < 2; ++l)
    {
        // A negative previous value and a positive current state make the next sample an upward
        // crossing; the count set to period - 1 becomes the full period once that sample is
        // counted.
        p.previousLow[l] = -1.0e-3f;
        p.lowBandState[l] = 1.0f;
        p.samplesSinceCrossing[l] = period - 1;
        // 55 Hz with zero confidence are the values a rejected period must leave untouched.
        p.trackedHz[l] = 55.0f;
        p.trackConfidence[l] = 0.0f;
    }
}

TEST (PitchTracker, AcceptsPeriodsFrom25To220HzBothBoundsIncluded)
{
    struct Case
    {
        int period;
        bool accepted;
    };
    // At 48 kHz, 1920 samples is exactly 25 Hz and 1921 is 24.99 Hz. 219 samples is 219.18 Hz,
    // still within 220, while 218 is 220.18 Hz and too high. 480 samples is 100 Hz.
    const Case cases[] = { { 1920, true }, { 1921, false }, { 219, true }, { 218, false }, { 480, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.period);
        ProcessorHarness h (48000.0);
        auto& p = *h.processor;
        armCrossing (p, c.period);
        processConstant (p, 1.0f);

        for (size_t l = 0; l < 2; ++l)
        {
            // Accepted or not, each crossing resets the count to zero.
            EXPECT_EQ (p.samplesSinceCrossing[l], 0) << "every crossing restarts the count";
            if (c.accepted)
            {
                // An accepted period replaces the pitch outright, with no smoothing, and sets full
                // confidence.
                EXPECT_EQ (p.trackedHz[l], 48000.0f / (float) c.period);
                EXPECT_EQ (p.trackConfidence[l], 1.0f);
            }
            else
            {
                EXPECT_EQ (p.trackedHz[l], 55.0f);
                EXPECT_EQ (p.trackConfidence[l], 0.0f);
            }
        }
    }
}

TEST (PitchTracker, CounterWrapsLikeA32BitRegisterAndTheNextCrossingIsRejected)
{
    ProcessorHarness h (48000.0);
    auto& p = *h.processor;
    // One more sample past INT32_MAX wraps to INT32_MIN rather than saturating.
    p.samplesSinceCrossing = { std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::max() };
    processConstant (p, 0.0f);
    EXPECT_EQ (p.samplesSinceCrossing[0], std::numeric_limits<std::int32_t>::min());

    // Seeds an upward crossing after the wrapped count; the crossing restarts the count, but the
    // pitch stays at its prior 55 Hz.
    p.previousLow = { -1.0f, -1.0f };
    p.lowBandState = { 1.0f, 1.0f };
    processConstant (p, 1.0f);
    EXPECT_EQ (p.samplesSinceCrossing[0], 0);
    EXPECT_EQ (p.trackedHz[0], 55.0f) << "a period of 1 sample is far above 220 Hz";
}

TEST (PitchTracker, ConfidenceFallsBelowThresholdAtSample75713)
{
    ProcessorHarness h (48000.0);
    auto& p = *h.processor;
    p.trackConfidence = { 1.0f, 1.0f };

    // The boundary is exact: 75712 silent samples leave confidence at or above 0.03, and the next
    // one takes both lanes below it.
    h.render (75712, [] (long long, int) { return 0.0f; });
    EXPECT_GE (p.trackConfidence[0], 0.03f);
    h.render (1, [] (long long, int) { return 0.0f; });
    EXPECT_LT (p.trackConfidence[0], 0.03f);
    EXPECT_LT (p.trackConfidence[1], 0.03f);
}

// The sub's frequency, read from one sample's phase step with movement at 0.
static float subFrequencyAfterOneSample (VexolundAudioProcessor& p)
{
    p.subPhase = { 0.0f, 0.0f };
    processConstant (p, 1.0f);
    // subPhase after one step from zero, divided by the phase increment per hertz (2π/rate), gives
    // the sub frequency in Hz.
    return p.subPhase[0] / (vexolund::twoPi / (float) p.dspSampleRate);
}

TEST (SubFrequency, FollowsTheTrackedPitchOneOrTwoOctavesDownWithin28To55Hz)
{
    struct Case
    {
        float glide, expectedSub;
    };
    // Follow on: f0 is half the glided pitch, then halved once more while at or above 55.01.
    const Case cases[] = { { 100.0f, 50.0f }, { 150.0f, 37.5f }, { 60.0f, 30.0f },  { 40.0f, 28.0f },
                           { 200.0f, 50.0f }, { 220.0f, 55.0f }, { 110.0f, 55.0f }, { 110.02f, 28.0f } };

    // Traced through the rule: 150 halves to 75, which is at or above 55.01, so it halves again to
    // 37.5. 40 halves to 20 and is raised to the 28 floor. 110 halves to exactly 55, below 55.01,
    // so it stays. 110.02 halves to 55.01, then to 27.505, and is raised to 28.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.glide);
        ProcessorHarness h (48000.0);
        auto& p = *h.processor;
        h.setParameter ("movement", 0.0f);
        for (size_t l = 0; l < 2; ++l)
        {
            // Tracked and glided pitch are set equal, so the measured sample reads the chosen
            // glide value.
            p.trackedHz[l] = p.glideHz[l] = c.glide;
            p.trackConfidence[l] = 1.0f;
            // Both low-band values positive means the constant input of 1 produces no new crossing
            // during the measurement.
            p.previousLow[l] = p.lowBandState[l] = 1.0f;
        }
        EXPECT_NEAR (subFrequencyAfterOneSample (p), c.expectedSub, 2e-3f);
    }
}

TEST (SubFrequency, SettlesAt28HzWithoutPitchAnd55HzWithFollowOff)
{
    for (bool follow : { true, false })
    {
        ProcessorHarness h (48000.0);
        auto& p = *h.processor;
        h.setParameter ("movement", 0.0f);
        h.setParameter ("follow", follow ? 1.0f : 0.0f);
        // Two seconds of a 100 Hz tone, then three of silence. With follow on, the lost pitch lets
        // the sub sink to its 28 Hz floor; with follow off, it sits at 55 Hz.
        h.render (48000 * 2, [&h] (long long i, int) { return vexotest::sine (100.0, h.rate, (int) i, 0.5f); });
        h.render (48000 * 3, [] (long long, int) { return 0.0f; });
        // Both values are reset above zero so the measured sample cannot register as a crossing.
        p.lowBandState = p.previousLow = { 1.0f, 1.0f };
        EXPECT_NEAR (subFrequencyAfterOneSample (p), follow ? 28.0f : 55.0f, 0.01f) << follow;
    }
}

TEST (KillTrench, AttenuatesInfrasonicsAt24DbPerOctave)
{
    struct Case
    {
        double frequency, expectedDb, tolerance;
    };
    // -6.02 dB at 20 Hz places the corner there; one octave lower the loss grows by a further 18.6
    // dB, and 1 kHz passes within 0.01 dB.
    const Case cases[] = { { 20.0, -6.02, 0.05 }, { 10.0, -24.6, 0.1 }, { 1000.0, 0.0, 0.01 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.frequency);
        ProcessorHarness h (48000.0);
        // Mix at 0 leaves the dry path, so the trench's effect on the input is measured on its
        // own.
        h.setParameter ("mix", 0.0f);
        h.setParameter ("killTrench", 1.0f);
        const auto out = h.render (
            48000 * 6, [&] (long long i, int) { return vexotest::sine (c.frequency, h.rate, (int) i, 0.5f); });
        // Only seconds 4 to 6 are measured, after the filter has settled; 0.5/√2 is the input
        // sine's RMS, the 0 dB reference.
        const double outRms = vexotest::rms (out[0], 48000 * 4, 48000 * 2);
        EXPECT_NEAR (20.0 * std::log10 (outRms / (0.5 / std::sqrt (2.0))), c.expectedDb, c.tolerance);
    }
}

TEST (KillTrench, SectionsStartFromZeroWhenSwitchedOn)
{
    ProcessorHarness h (48000.0);
    auto& p = *h.processor;
    h.setParameter ("mix", 0.0f);
    h.setParameter ("killTrench", 1.0f);
    processConstant (p, 0.3f, 256);

    h.setParameter ("killTrench", 0.0f);
    processConstant (p, 0.3f, 64);
    p.trenchStageA.s1 = p.trenchStageB.s2 = { 5.0f, 5.0f }; // stale content must not leak

    // Switching on must clear both sections, including the 5.0 written above. With zero state, the
    // first output of the two cascaded sections is b0·(b0·0.5), compared exactly.
    h.setParameter ("killTrench", 1.0f);
    juce::AudioBuffer<float> buffer (2, 1);
    buffer.setSample (0, 0, 0.5f);
    buffer.setSample (1, 0, 0.5f);
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);

    const float b0 = p.trenchCoefficients.b0;
    EXPECT_EQ (buffer.getSample (0, 0), b0 * (b0 * 0.5f));
    EXPECT_EQ (buffer.getSample (1, 0), b0 * (b0 * 0.5f));
}

// About +3 dB: the RMS over 0.1 s windows breathes with the movement LFO
// (about 1 Hz here) between roughly 0.495 and 0.508.
TEST (WholeChain, DefaultValuesAdd3DbOfBassToA100HzSine)
{
    ProcessorHarness h (48000.0);
    const auto out =
        h.render (48000 * 3, [&h] (long long i, int) { return vexotest::sine (100.0, h.rate, (int) i, 0.5f); });

    // Measurement starts at 0.5 s and steps through 0.1 s windows to the end. Each window's peak
    // must stay between 0.76 and 0.80, against the input's 0.5.
    for (size_t ch = 0; ch < 2; ++ch)
        for (size_t start = 24000; start + 4800 <= out[ch].size(); start += 4800)
        {
            SCOPED_TRACE (start);
            const double r = vexotest::rms (out[ch], start, 4800);
            EXPECT_GE (r, 0.494);
            EXPECT_LE (r, 0.508);
            const float peak = *std::max_element (out[ch].begin() + (long) start,
                                                  out[ch].begin() + (long) start + 4800,
                                                  [] (float a, float b) { return std::abs (a) < std::abs (b); });
            EXPECT_GE (std::abs (peak), 0.76f);
            EXPECT_LE (std::abs (peak), 0.80f);
        }

    EXPECT_NEAR (h.processor->trackedHz[0], 100.0f, 1.0f);
    EXPECT_NEAR (h.processor->glideHz[0], 100.0f, 1.0f) << "the sub sits at 50 Hz, half the glided pitch";
}

TEST (WholeChain, MixAtZeroIsTheClampedInputTimesTheOutputGain)
{
    struct Case
    {
        float outputDb, gain;
    };
    // Gains are 10^(dB/20): -18 dB is 0.1258925 and +12 dB is 3.981072.
    const Case cases[] = { { -18.0f, 0.1258925f }, { 0.0f, 1.0f }, { 12.0f, 3.981072f } };

    for (const auto& c : cases)
    {
        ProcessorHarness h (48000.0);
        h.setParameter ("mix", 0.0f);
        h.setParameter ("output", c.outputDb);
        const float inputs[] = { 0.5f, -0.25f, 5.0f, 20.0f, -std::numeric_limits<float>::infinity() };
        for (float x : inputs)
        {
            const auto out = h.render (1, [x] (long long, int) { return x; });
            // The input is clamped to ±16 (non-finite becomes 0), scaled, then clamped again. At
            // +12 dB, 20 becomes 16, times 3.98 gives 63.7, and the result is clamped back to 16.
            const float clampedX = std::isfinite (x) ? juce::jlimit (-16.0f, 16.0f, x) : 0.0f;
            EXPECT_NEAR (out[0][0], juce::jlimit (-16.0f, 16.0f, clampedX * c.gain), 1e-5f) << x;
        }
    }
}

TEST (WholeChain, NonFiniteInputActsLikeZeroAndLargeInputLikeSixteen)
{
    const float special[] = { std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(),
                              20.0f,
                              -20.0f };
    // Each special value is paired with the ordinary value it must behave exactly like.
    const float equivalent[] = { 0.0f, 0.0f, 0.0f, 16.0f, -16.0f };

    for (size_t k = 0; k < std::size (special); ++k)
    {
        SCOPED_TRACE (k);
        // Every 97th sample of a tone is replaced by the special value.
        auto withValue = [&] (float v)
        { return [v] (long long i, int) { return i % 97 == 5 ? v : vexotest::sine (90.0, 48000.0, (int) i, 0.6f); }; };
        // Two harnesses render the same 90 Hz tone and differ only at the replaced samples.
        // Bit-identical outputs show each pair leaves the same trace in all later samples too.
        ProcessorHarness a (48000.0), b (48000.0);
        a.setParameter ("drive", 1.0f);
        b.setParameter ("drive", 1.0f);
        const auto outA = a.render (20000, withValue (special[k]));
        const auto outB = b.render (20000, withValue (equivalent[k]));
        EXPECT_TRUE (bitwiseEqual (outA[0], outB[0]));
        EXPECT_TRUE (bitwiseEqual (outA[1], outB[1]));
    }
}

TEST (WholeChain, MonoBlocksRunBothLanesOnChannelZero)
{
    // One channel against two, fed the same tone. The mono output must match the stereo left
    // channel bit for bit, and both mono lanes must hold identical state.
    ProcessorHarness mono (48000.0, 512, 1), stereo (48000.0, 512, 2);
    auto tone = [] (long long i, int) { return vexotest::sine (70.0, 48000.0, (int) i, 0.7f); };
    const auto outMono = mono.render (24000, tone);
    const auto outStereo = stereo.render (24000, tone);

    EXPECT_TRUE (bitwiseEqual (outMono[0], outStereo[0]));
    const auto& p = *mono.processor;
    EXPECT_EQ (p.lowBandState[0], p.lowBandState[1]);
    EXPECT_EQ (p.subPhase[0], p.subPhase[1]);
    EXPECT_EQ (p.glideHz[0], p.glideHz[1]);
}

TEST (WholeChain, ABlockOfZerosAtRestGivesExactZeros)
{
    // Checked from a fresh prepare and again after a loud tone followed by releaseResources;
    // either way, silence in must give exact zeros out.
    for (bool afterRelease : { false, true })
    {
        ProcessorHarness h (44100.0);
        h.setParameter ("drive", 1.0f);
        h.setParameter ("killTrench", 1.0f);
        if (afterRelease)
        {
            h.render (4410, [] (long long i, int) { return vexotest::sine (60.0, 44100.0, (int) i, 0.9f); });
            h.processor->releaseResources();
        }
        const auto out = h.render (2048, [] (long long, int) { return 0.0f; });
        for (const auto& ch : out)
            for (float v : ch)
                ASSERT_EQ (v, 0.0f);
    }
}

TEST (WholeChain, ReleaseAndPrepareStartFromSilence)
{
    ProcessorHarness h (48000.0);
    auto& p = *h.processor;
    h.render (9000, [] (long long i, int) { return vexotest::sine (100.0, 48000.0, (int) i, 0.5f); });
    // A second prepareToPlay must return the lane state to its start values while the capture
    // rings keep their unread samples.
    p.prepareToPlay (48000.0, 512);

    for (size_t l = 0; l < 2; ++l)
    {
        EXPECT_EQ (p.lowBandState[l], 0.0f);
        EXPECT_EQ (p.levelEnvelope[l], 0.0f);
        EXPECT_EQ (p.trackedHz[l], 55.0f);
        EXPECT_EQ (p.glideHz[l], 55.0f);
        EXPECT_EQ (p.subPhase[l], 0.0f);
        EXPECT_EQ (p.samplesSinceCrossing[l], 0);
        EXPECT_EQ (p.inputRms[l], 0.0f);
    }
    EXPECT_FALSE (p.trenchWasActive);
    EXPECT_GT (p.inputFifo.getNumReady(), 0) << "the rings keep what the reader has not taken";
}

TEST (EnginePath, EachChoiceSendsTheBlocksItNamesThroughTheWidePath)
{
    using EnginePath = VexolundAudioProcessor::EnginePath;
    constexpr int threshold = VexolundAudioProcessor::wideEngineMinimumFrames;
    struct Case
    {
        EnginePath path;
        int frames, wideFrames;
    };
    // Automatic runs wide only from the threshold up, taking the largest multiple of 4 and leaving
    // the remainder per frame. Wide does the same from 4 frames up, so 7 gives 4 and 513 gives
    // 512. perFrame never runs wide.
    const Case cases[] = {
        { EnginePath::automatic, 1, 0 },
        { EnginePath::automatic, threshold - 1, 0 },
        { EnginePath::automatic, threshold, threshold - threshold % 4 },
        { EnginePath::automatic, threshold + 3, (threshold + 3) - (threshold + 3) % 4 },
        { EnginePath::automatic, 8192, 8192 },
        { EnginePath::wide, 3, 0 },
        { EnginePath::wide, 4, 4 },
        { EnginePath::wide, 7, 4 },
        { EnginePath::wide, 513, 512 },
        { EnginePath::perFrame, 4, 0 },
        { EnginePath::perFrame, 8192, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << "path " << (int) c.path << ", " << c.frames << " frames");
        vexotest::ScopedTempHome home;
        VexolundAudioProcessor p;
        p.requestEnginePath (c.path);
        // The request is made before preparing, because only prepareToPlay applies it.
        p.prepareToPlay (48000.0, c.frames);
        processConstant (p, 0.25f, c.frames);

        const auto ran = p.lastBlockEngineFrames();
        // Without wide-engine support the wide count is always 0; in every case the two counts sum
        // to the block length.
        EXPECT_EQ (ran.wide, p.supportsWideEngine() ? c.wideFrames : 0);
        EXPECT_EQ (ran.wide + ran.perFrame, c.frames);
    }
}

TEST (EnginePath, ARequestWaitsForTheNextPrepare)
{
    using EnginePath = VexolundAudioProcessor::EnginePath;
    ProcessorHarness h (48000.0, 512);
    auto& p = *h.processor;
    // Without AVX2 every request runs frame by frame, and nothing is skipped.
    const auto wide = [&p] (int frames) { return p.supportsWideEngine() ? frames : 0; };

    p.requestEnginePath (EnginePath::perFrame);
    processConstant (p, 0.25f, 512);
    // Before any prepare, the pending perFrame request is ignored and the block runs
    // automatically.
    EXPECT_EQ (p.lastBlockEngineFrames().wide, wide (512)) << "automatic until prepared";

    // This prepare applies the perFrame request, so nothing runs wide.
    p.prepareToPlay (48000.0, 512);
    processConstant (p, 0.25f, 512);
    EXPECT_EQ (p.lastBlockEngineFrames().wide, 0);

    p.requestEnginePath (EnginePath::wide);
    // releaseResources does not apply the pending wide request, so 4 frames still run per frame.
    p.releaseResources();
    processConstant (p, 0.25f, 4);
    EXPECT_EQ (p.lastBlockEngineFrames().wide, 0) << "releasing is no prepare";

    // The next prepare applies it, and 4 frames is enough for the wide path.
    p.prepareToPlay (48000.0, 512);
    processConstant (p, 0.25f, 4);
    EXPECT_EQ (p.lastBlockEngineFrames().wide, wide (4));

    processConstant (p, 0.25f, 0);
    EXPECT_EQ (p.lastBlockEngineFrames().wide + p.lastBlockEngineFrames().perFrame, 0) << "an empty block runs nothing";
}
