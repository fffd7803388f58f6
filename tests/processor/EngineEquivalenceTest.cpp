// The engine computes both lanes at once in SIMD registers, frame by frame or
// (with AVX2) in passes over chunks of frames; both paths must give exactly
// the bits of the plain scalar chain, for every switch combination, odd block
// sizes, mono blocks and hostile input.

#include "ReferenceEngine.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
struct Scenario
{
    const char* name;
    std::array<float, vexolund::numParameters> values; // host order
    int channels;
    double rate;
};

std::array<float, vexolund::numParameters> readValues (VexolundAudioProcessor& p)
{
    std::array<float, vexolund::numParameters> v {};
    for (size_t i = 0; i < vexolund::numParameters; ++i)
        v[i] = p.apvts.getRawParameterValue (vexolund::parameterIdsInHostOrder[i])->load();
    return v;
}

template <typename T>
bool sameBits (const T& a, const T& b)
{
    return std::memcmp (&a, &b, sizeof (T)) == 0;
}

class EngineEquivalence : public ::testing::TestWithParam<Scenario>
{
};

using EnginePath = VexolundAudioProcessor::EnginePath;

// The scalar chain is exact only at round-to-nearest, the default mode, which
// these tests keep: the compiler folds its constant cases (the saturator
// beyond its clamp, for one) at that mode, where the engine computes them at
// run time in whatever mode the thread is in.
void checkAgainstScalarChain (const Scenario& scenario, EnginePath path)
{
    vexotest::ScopedTempHome home;
    VexolundAudioProcessor product, reference;
    product.requestEnginePath (path);

    for (auto* p : { &product, &reference })
    {
        for (size_t i = 0; i < vexolund::numParameters; ++i)
        {
            auto* param = p->apvts.getParameter (vexolund::parameterIdsInHostOrder[i]);
            param->setValueNotifyingHost (param->convertTo0to1 (scenario.values[i]));
        }
        p->setRateAndBufferSizeDetails (scenario.rate, 1024);
        p->prepareToPlay (scenario.rate, 1024);
    }

    juce::Random random (7);
    juce::MidiBuffer midi;
    const int blockSizes[] = { 1, 17, 512, 1024, 3, 256 };
    long long position = 0;

    for (int block = 0; block < 240; ++block)
    {
        const int n = blockSizes[block % 6];
        juce::AudioBuffer<float> a (scenario.channels, n), b (scenario.channels, n);

        for (int ch = 0; ch < scenario.channels; ++ch)
            for (int i = 0; i < n; ++i)
            {
                const auto t = position + i;
                float v = vexotest::sine (40.0 + 0.01 * (double) t, scenario.rate, (int) t, 0.6f + 0.1f * (float) ch)
                          + 0.05f * (random.nextFloat() - 0.5f);
                if (block >= 100 && block < 110)
                    v = 0.0f; // silence lets the tracker lose its pitch
                if (t % 777 == 5)
                    v = std::numeric_limits<float>::quiet_NaN();
                if (t % 1013 == 9)
                    v = (ch == 0 ? 30.0f : -std::numeric_limits<float>::infinity());
                a.setSample (ch, i, v);
                b.setSample (ch, i, v);
            }
        position += n;

        // Toggle the switches now and then, to cross their transitions.
        if (block % 40 == 39)
            for (auto* p : { &product, &reference })
            {
                auto* trench = p->apvts.getParameter ("killTrench");
                trench->setValueNotifyingHost (trench->getValue() > 0.5f ? 0.0f : 1.0f);
            }

        product.processBlock (a, midi);
        const auto ran = product.lastBlockEngineFrames();
        ASSERT_EQ (ran.wide, vexotest::forcedWideFrames (product, path, n)) << "block " << block;
        ASSERT_EQ (ran.wide + ran.perFrame, n) << "block " << block;

        const juce::ScopedNoDenormals noDenormals; // as processBlock runs the engine
        vexotest::referenceEngine (reference, b, readValues (reference));

        for (int ch = 0; ch < scenario.channels; ++ch)
            ASSERT_EQ (std::memcmp (a.getReadPointer (ch), b.getReadPointer (ch), sizeof (float) * (size_t) n), 0)
                << "block " << block << " channel " << ch;

        ASSERT_TRUE (sameBits (product.lowBandState, reference.lowBandState));
        ASSERT_TRUE (sameBits (product.levelEnvelope, reference.levelEnvelope));
        ASSERT_TRUE (sameBits (product.glideHz, reference.glideHz));
        ASSERT_TRUE (sameBits (product.trackConfidence, reference.trackConfidence));
        ASSERT_TRUE (sameBits (product.samplesSinceCrossing, reference.samplesSinceCrossing));
        ASSERT_TRUE (sameBits (product.subPhase, reference.subPhase));
        ASSERT_TRUE (sameBits (product.movementPhase, reference.movementPhase));
        ASSERT_TRUE (sameBits (product.trenchStageB.s2, reference.trenchStageB.s2));
        ASSERT_TRUE (sameBits (product.inputRms, reference.inputRms));
        ASSERT_TRUE (sameBits (product.outputPeak, reference.outputPeak));
    }
}
} // namespace

TEST_P (EngineEquivalence, SimdLanesMatchTheScalarChainBitForBit)
{
    {
        SCOPED_TRACE ("wide path (per-frame path without AVX2)");
        checkAgainstScalarChain (GetParam(), EnginePath::wide);
    }
    {
        SCOPED_TRACE ("per-frame path");
        checkAgainstScalarChain (GetParam(), EnginePath::perFrame);
    }
}

INSTANTIATE_TEST_SUITE_P (
    Scenarios,
    EngineEquivalence,
    ::testing::Values (
        Scenario { "defaults", { 0.45f, 0.35f, 0.2f, 0.15f, 1, 1, 0, 0, 1.0f, 0.0f }, 2, 48000.0 },
        Scenario { "wreck", { 0.58f, 0.72f, 0.72f, 0.6f, 1, 1, 1, 1, 0.82f, -4.0f }, 2, 48000.0 },
        Scenario { "smallSpeakerMono", { 0.08f, 0.62f, 0.64f, 0.18f, 1, 0, 1, 1, 0.9f, -2.5f }, 1, 44100.0 },
        Scenario { "allOffHot", { 1.0f, 1.0f, 1.0f, 1.0f, 0, 0, 0, 0, 0.5f, 12.0f }, 2, 96000.0 },
        Scenario { "driveOnlyLowRate", { 0.0f, 0.0f, 0.0f, 0.0f, 0, 1, 1, 0, 1.0f, -18.0f }, 2, 8000.0 },
        // Below about 59 Hz the phases step by more than 2 pi and run off to
        // infinity and NaN; the lanes must still match the scalar chain.
        Scenario { "degenerateRate30", { 0.45f, 0.35f, 0.2f, 0.15f, 1, 1, 1, 1, 1.0f, 0.0f }, 2, 30.0 },
        Scenario { "degenerateRate1", { 1.0f, 1.0f, 1.0f, 1.0f, 1, 1, 1, 0, 1.0f, 0.0f }, 2, 1.0 }),
    [] (const auto& info) { return std::string (info.param.name); });
