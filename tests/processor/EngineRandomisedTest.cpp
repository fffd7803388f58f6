// Long random streams through both of the engine's paths (the wide passes
// and the per-frame chain), each compared bit for bit with the plain scalar
// chain after every block: output, the whole engine state and the levels.
// The streams draw parameter values on and off their grids and out of range,
// sample rates from 1 Hz to 384 kHz, block sizes from 1 to 4099, mono, stereo
// and three-channel blocks, bursts of NaN, infinities, huge values and
// denormals, and resets in the middle of the stream.

#include "ReferenceEngine.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iostream>
#include <limits>
#include <random>
#include <sstream>

namespace
{
using Values = std::array<float, vexolund::numParameters>;

// Compares object bytes, not values: two NaNs with the same bits are equal, and 0.0 differs from
// -0.0, which an == comparison would not show.
template <typename T>
bool sameBits (const T& a, const T& b)
{
    return std::memcmp (&a, &b, sizeof (T)) == 0;
}

// Every member of the engine state and the linear levels; names the first
// one that differs.
testing::AssertionResult sameEngineState (const VexolundAudioProcessor& a, const VexolundAudioProcessor& b)
{
// Returns at the first member that differs, with its name turned into text by #member. The order
// of the list only decides which name is reported.
#define VEXOTEST_COMPARE(member)         \
    if (! sameBits (a.member, b.member)) \
        return testing::AssertionFailure() << #member << " differs";
    VEXOTEST_COMPARE (lowBandState)
    VEXOTEST_COMPARE (bassBandState)
    VEXOTEST_COMPARE (trenchStageA.s1)
    VEXOTEST_COMPARE (trenchStageA.s2)
    VEXOTEST_COMPARE (trenchStageB.s1)
    VEXOTEST_COMPARE (trenchStageB.s2)
    VEXOTEST_COMPARE (levelEnvelope)
    VEXOTEST_COMPARE (trackedHz)
    VEXOTEST_COMPARE (glideHz)
    VEXOTEST_COMPARE (trackConfidence)
    VEXOTEST_COMPARE (previousLow)
    VEXOTEST_COMPARE (subPhase)
    VEXOTEST_COMPARE (movementPhase)
    VEXOTEST_COMPARE (samplesSinceCrossing)
    VEXOTEST_COMPARE (trenchWasActive)
    VEXOTEST_COMPARE (inputRms)
    VEXOTEST_COMPARE (outputRms)
    VEXOTEST_COMPARE (inputPeak)
    VEXOTEST_COMPARE (outputPeak)
#undef VEXOTEST_COMPARE
    return testing::AssertionSuccess();
}

// Only channels 0 and 1 are compared. The four dB values of a channel go into one array, so one
// byte comparison covers them all.
testing::AssertionResult samePublishedLevels (const VexolundAudioProcessor& a, const VexolundAudioProcessor& b)
{
    for (size_t ch = 0; ch < 2; ++ch)
    {
        const float va[] = { a.inputRmsDb[ch], a.outputRmsDb[ch], a.inputPeakDb[ch], a.outputPeakDb[ch] };
        const float vb[] = { b.inputRmsDb[ch], b.outputRmsDb[ch], b.inputPeakDb[ch], b.outputPeakDb[ch] };
        if (! sameBits (va, vb))
            return testing::AssertionFailure() << "published levels of channel " << ch << " differ";
    }
    return testing::AssertionSuccess();
}

// Walks a's shape and reads b at the same positions. Each caller copies both buffers from one
// input, so the shapes match. Reports the first differing sample with both values.
testing::AssertionResult sameSamples (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
        {
            const float va = a.getSample (ch, i), vb = b.getSample (ch, i);
            if (! sameBits (va, vb))
                return testing::AssertionFailure()
                       << "channel " << ch << " sample " << i << ": " << va << " against " << vb;
        }
    return testing::AssertionSuccess();
}

// Draws the random stream: parameters, rates, block shapes and signal.
class StreamSource
{
public:
    // A given seed replays the same stream. The mt19937 sequence is fixed by the standard, but the
    // distribution algorithms belong to the standard library, so the values may differ between
    // libraries.
    explicit StreamSource (unsigned seed) : rng (seed) {}

    // Returns 0 to n - 1 inclusive; n must be at least 1.
    int below (int n) { return std::uniform_int_distribution<int> (0, n - 1) (rng); }
    float uniform (float lo, float hi) { return std::uniform_real_distribution<float> (lo, hi) (rng); }
    bool chance (double p) { return std::bernoulli_distribution (p) (rng); }

    // In 40% of draws the rate comes from the fixed list, which includes the extremes. Otherwise
    // it is log-uniform between exp (0) = 1 Hz and 384 kHz, so each decade is about equally
    // likely.
    double rate()
    {
        const double fixed[] = { 1.0, 30.0, 8000.0, 44100.0, 48000.0, 96000.0, 384000.0 };
        if (chance (0.4))
            return fixed[below (7)];
        return std::exp (std::uniform_real_distribution<double> (0.0, std::log (384000.0)) (rng));
    }

    // Continuous values on the 0.001 grid, off it, at the ends and beyond.
    float continuous()
    {
        // Five equal outcomes: the 0.001 grid from 0 to 1, an exact end, a value from -0.5 to 1.5,
        // and (in two of five) any value in 0 to 1.
        switch (below (5))
        {
            case 0:
                return (float) below (1001) * 0.001f;
            case 1:
                return below (2) == 0 ? 0.0f : 1.0f;
            case 2:
                return uniform (-0.5f, 1.5f);
            default:
                return uniform (0.0f, 1.0f);
        }
    }

    float toggle()
    {
        // 0.5 and 0.50001 sit at and just above the midpoint, so values on both sides of it and
        // exactly on it are drawn.
        const float values[] = { 0.0f, 1.0f, 0.5f, 0.50001f, 0.3f, 0.9f };
        return values[below (6)];
    }

    float outputDb()
    {
        switch (below (4))
        {
            case 0:
                // A 0.1 dB grid: 301 steps from -18 reach -18 + 30 = 12.
                return -18.0f + 0.1f * (float) below (301);
            case 1:
            {
                // Values outside the -18 to 12 span used by the other cases.
                const float values[] = { -100.0f, -120.0f, 0.0f, 24.0f };
                return values[below (4)];
            }
            default:
                return uniform (-18.0f, 12.0f);
        }
    }

    // The array is zero-initialised, and each named index is then drawn by its own kind of
    // generator.
    Values parameters()
    {
        using namespace vexolund;
        Values v {};
        for (auto i : { subIndex, bodyIndex, biteIndex, movementIndex, mixIndex })
            v[i] = continuous();
        for (auto i : { monoLowsIndex, followIndex, driveIndex, killTrenchIndex })
            v[i] = toggle();
        v[outputIndex] = outputDb();
        return v;
    }

    // One third short blocks of 1 to 17, one third of 18 to 617, and one third anywhere up to
    // 4099, the maximum that prepare announces.
    int blockSize()
    {
        switch (below (3))
        {
            case 0:
                return 1 + below (17);
            case 1:
                return 18 + below (600);
            default:
                return 1 + below (4099);
        }
    }

    int channels()
    {
        // Stereo in three draws of five, with mono and three channels in one each.
        const int counts[] = { 1, 2, 2, 2, 3 };
        return counts[below (5)];
    }

    // A new tone now and then, silences, and bursts of hostile samples.
    void fill (juce::AudioBuffer<float>& buffer, double sampleRate)
    {
        // In 30% of blocks a new tone is picked: log-uniform from 15 to 400 Hz, silent in 10% of
        // those, with an amplitude up to 2 or sometimes up to 40.
        if (chance (0.3))
        {
            hz = std::exp (std::uniform_real_distribution<double> (std::log (15.0), std::log (400.0)) (rng));
            amplitude = chance (0.1) ? 0.0f : uniform (0.0f, chance (0.1) ? 40.0f : 2.0f);
            noise = chance (0.5) ? uniform (0.0f, 0.3f) : 0.0f;
        }

        const float hostile[] = { std::numeric_limits<float>::quiet_NaN(),
                                  std::numeric_limits<float>::infinity(),
                                  -std::numeric_limits<float>::infinity(),
                                  std::numeric_limits<float>::max(),
                                  -1.0e30f,
                                  1.0e-40f,
                                  -1.0e-42f,
                                  16.0f,
                                  -20.0f };
        // A length of 0 means no burst. A burst may start near the end, in which case the sample
        // loop cuts it off.
        const int burstLength = chance (0.3) ? 1 + below (64) : 0;
        const int burstStart = below (buffer.getNumSamples());
        const float burstValue = hostile[below (9)];

        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                // position carries over between blocks, so the tone keeps its phase across block
                // boundaries. The + ch offsets each channel by ch radians.
                const double t = (double) (position + i);
                float v = amplitude * (float) std::sin (2.0 * 3.141592653589793 * hz * t / sampleRate + ch)
                          + noise * uniform (-1.0f, 1.0f);
                // Channel 0 always takes the burst; other channels take it on a coin flip per
                // sample. The uniform and chance calls draw from rng for every sample, so the
                // shape of each block changes the rest of the stream.
                if (i >= burstStart && i < burstStart + burstLength && (ch == 0 || chance (0.5)))
                    v = burstValue;
                buffer.setSample (ch, i, v);
            }
        position += buffer.getNumSamples();
    }

private:
    std::mt19937 rng;
    // The tone settings persist across blocks until the next new tone replaces them.
    double hz = 60.0;
    float amplitude = 0.5f;
    float noise = 0.0f;
    long long position = 0;
};

// The parameter is the seed of the StreamSource.
class EngineRandomised : public ::testing::TestWithParam<unsigned>
{
};
} // namespace

// Exact only at round-to-nearest, the default mode, which this test keeps: the
// compiler folds the scalar chain's constant cases at that mode (see
// EngineEquivalenceTest.cpp).
TEST_P (EngineRandomised, BothPathsMatchTheScalarChainBitForBit)
{
    vexotest::ScopedTempHome home;
    StreamSource source (GetParam());
    // reference never has its parameters set; referenceEngine receives the drawn values directly.
    VexolundAudioProcessor wide, perFrame, reference;
    using EnginePath = VexolundAudioProcessor::EnginePath;
    wide.requestEnginePath (EnginePath::wide);
    perFrame.requestEnginePath (EnginePath::perFrame);

    // Without AVX2 both products run the per-frame path; the comparison still
    // holds, it just covers one path twice.
    if (! wide.supportsWideEngine())
        std::cout << "[ NOTE     ] this processor has no AVX2: the wide path is not exercised\n";

    VexolundAudioProcessor* const all[] = { &wide, &perFrame, &reference };
    // All three processors get the same rate and a maximum block of 4099, the largest block the
    // stream draws.
    auto prepare = [&] (double rate)
    {
        for (auto* p : all)
        {
            p->setRateAndBufferSizeDetails (rate, 4099);
            p->prepareToPlay (rate, 4099);
        }
    };

    double rate = source.rate();
    prepare (rate);
    juce::MidiBuffer midi;

    for (int block = 0; block < 200; ++block)
    {
        // A rate change re-prepares all three. Otherwise, in a few blocks, releaseResources runs
        // without a new prepare, and processing goes on afterwards on all three alike.
        if (source.chance (0.05))
            prepare (rate = source.rate());
        else if (source.chance (0.03))
            for (auto* p : all)
                p->releaseResources();

        // One draw per block, stored raw into the parameter atomics. No conversion or notification
        // happens, so off-grid and out-of-range values reach the engine unchanged.
        const auto values = source.parameters();
        for (auto* p : { &wide, &perFrame })
            for (size_t i = 0; i < vexolund::numParameters; ++i)
                p->apvts.getRawParameterValue (vexolund::parameterIdsInHostOrder[i])->store (values[i]);

        // The channel count is drawn before the block size; this order of draws is part of what a
        // seed replays.
        juce::AudioBuffer<float> input (source.channels(), source.blockSize());
        source.fill (input, rate);
        // Three copies of the same input, one for each processor.
        juce::AudioBuffer<float> wideOut (input), perFrameOut (input), referenceOut (input);

        wide.processBlock (wideOut, midi);
        perFrame.processBlock (perFrameOut, midi);
        {
            const juce::ScopedNoDenormals noDenormals; // as processBlock runs the engine
            vexotest::referenceEngine (reference, referenceOut, values);
        }

        SCOPED_TRACE (::testing::Message() << "block " << block << ", " << input.getNumChannels() << " x "
                                           << input.getNumSamples() << " at " << rate << " Hz");
        const int n = input.getNumSamples();
        // The number of frames run on the wide path must match what forcedWideFrames expects for
        // this block length.
        ASSERT_EQ (wide.lastBlockEngineFrames().wide, vexotest::forcedWideFrames (wide, EnginePath::wide, n));
        // With the per-frame path forced, every frame of the block must run per-frame.
        ASSERT_EQ (perFrame.lastBlockEngineFrames().perFrame, n);
        // The per-frame path is checked first, so a fault shared by both paths is reported against
        // the simpler one.
        ASSERT_TRUE (sameSamples (perFrameOut, referenceOut)) << "per-frame path";
        ASSERT_TRUE (sameEngineState (perFrame, reference)) << "per-frame path";
        ASSERT_TRUE (sameSamples (wideOut, referenceOut)) << "wide path";
        ASSERT_TRUE (sameEngineState (wide, reference)) << "wide path";
        // The published dB levels are compared only between the two paths, not with the reference.
        ASSERT_TRUE (samePublishedLevels (wide, perFrame));
    }
}

// Seeds 1 to 8: the end of Range is excluded.
INSTANTIATE_TEST_SUITE_P (Streams, EngineRandomised, ::testing::Range (1u, 9u));
