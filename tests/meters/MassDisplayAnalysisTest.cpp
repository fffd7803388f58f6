// The mass display's analysis: how many samples a tick takes from the two
// capture rings, when passes run, how the bands, the scale, the bass level
// and the glow layers move, and where a tone lands.

#include "MetersTestSupport.h"

#include <atomic>
#include <cmath>
#include <complex>
#include <new>

// Counts operator new calls made while counting is switched on, so that a
// steady analysis tick can be shown to allocate nothing.
namespace allocationCount
{
std::atomic<bool> enabled { false };
std::atomic<int> calls { 0 };
} // namespace allocationCount

// The replacement pair is matched (malloc with free); GCC cannot see that
// through the inlined callers and warns.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new (std::size_t size)
{
    if (allocationCount::enabled.load (std::memory_order_relaxed))
        allocationCount::calls.fetch_add (1, std::memory_order_relaxed);
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void operator delete (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
#pragma GCC diagnostic pop

namespace
{
using vexotest::CaptureFixture;

constexpr double pi = juce::MathConstants<double>::pi;

// Number of analysis passes that ran, read back from a band seeded with 1
// while only silence arrives: every pass multiplies it by 0.46.
int passesFromSeed (float band) { return (int) std::lround (std::log (band) / std::log (0.46)); }

class MassDisplayAnalysisTest : public CaptureFixture
{
protected:
    void seedBands (float value)
    {
        probe->inputBands().fill (value);
        probe->addedBands().fill (value);
    }

    // Brings samplesSinceAnalysis to count without running a pass.
    void prime (int count)
    {
        while (count > 0)
        {
            const int n = std::min (count, 4096);
            pushBoth (n);
            display->updateAnalysis();
            count -= n;
        }
    }
};

TEST_F (MassDisplayAnalysisTest, WindowIsASymmetricHannWithZeroEnds)
{
    EXPECT_EQ (probe->window (0), 0.0f);
    EXPECT_EQ (probe->window (16383), 0.0f);
    EXPECT_NEAR (probe->window (8191), 1.0f, 1e-6f);
    for (const int j : { 1, 100, 4095, 8000 })
        EXPECT_NEAR (probe->window (j), probe->window (16383 - j), 2e-6f) << j;
}

struct HopCase
{
    double rate;
    int hop;
    int passesInFullTick; // a full tick of 4096 samples when one sample short of a pass
};

// The hop is the rate over 30, rounded, never below 256; a tick of 4096
// samples therefore runs at most (hop - 1 + 4096) / hop passes.
const HopCase hopCases[] = {
    { 8000.0, 267, 16 }, { 44100.0, 1470, 3 }, { 48000.0, 1600, 3 }, { 96000.0, 3200, 2 }, { 176400.0, 5880, 1 },
};

TEST_F (MassDisplayAnalysisTest, HopFollowsTheSampleRateAndBoundsThePassesPerTick)
{
    for (const auto& c : hopCases)
    {
        SCOPED_TRACE (juce::String (c.rate) + " Hz");
        rebuild();
        setRate (c.rate);
        seedBands (1.0f);

        prime (c.hop - 1);
        ASSERT_EQ (probe->samplesSinceAnalysis(), c.hop - 1);
        ASSERT_EQ (probe->inputBands()[0], 1.0f) << "a pass ran before the hop was reached";

        pushBoth (4096);
        display->updateAnalysis();

        EXPECT_EQ (passesFromSeed (probe->inputBands()[0]), c.passesInFullTick);
        EXPECT_EQ (passesFromSeed (probe->addedBands()[63]), c.passesInFullTick);
        EXPECT_EQ (probe->samplesSinceAnalysis(), c.hop - 1 + 4096 - c.passesInFullTick * c.hop);
    }
}

TEST_F (MassDisplayAnalysisTest, TakesAtMost4096SamplesPerTickFromBothRingsAlike)
{
    pushBoth (10000);

    display->updateAnalysis();
    EXPECT_EQ (processor->inputFifo.getNumReady(), 10000 - 4096);
    EXPECT_EQ (processor->outputFifo.getNumReady(), 10000 - 4096);

    display->updateAnalysis();
    EXPECT_EQ (processor->inputFifo.getNumReady(), 10000 - 8192);

    pushBoth (300);
    display->updateAnalysis();
    EXPECT_EQ (processor->inputFifo.getNumReady(), 0);
    EXPECT_EQ (processor->outputFifo.getNumReady(), 0);
    EXPECT_EQ (probe->writePosition(), 10300 % 16384);
}

TEST_F (MassDisplayAnalysisTest, TakesOnlyWhatBothRingsHave)
{
    pushInput (3000);
    pushOutput (1000);
    display->updateAnalysis();

    EXPECT_EQ (processor->inputFifo.getNumReady(), 2000);
    EXPECT_EQ (processor->outputFifo.getNumReady(), 0);
    EXPECT_EQ (probe->writePosition(), 1000);
}

TEST_F (MassDisplayAnalysisTest, InputRingAloneChangesNothing)
{
    seedBands (0.5f);
    pushInput (5000, [] (long long i) { return vexotest::sine (50.0, 48000.0, (int) i); });
    display->updateAnalysis();

    EXPECT_EQ (processor->inputFifo.getNumReady(), 5000);
    EXPECT_EQ (probe->writePosition(), 0);
    EXPECT_EQ (probe->samplesSinceAnalysis(), 0);
    EXPECT_EQ (probe->inputBands()[10], 0.5f);
    EXPECT_EQ (probe->scaleReference(), 0.002f);
    EXPECT_FALSE (probe->inputGlow().isValid());
    EXPECT_FALSE (probe->addedGlow().isValid());
}

TEST_F (MassDisplayAnalysisTest, ThousandSamplesAfterSixHundredRunOnePassAndLeave130)
{
    setRate (44100.0);
    seedBands (1.0f);

    prime (600);
    pushBoth (1000);
    display->updateAnalysis();

    EXPECT_EQ (passesFromSeed (probe->inputBands()[5]), 1);
    EXPECT_EQ (probe->samplesSinceAnalysis(), 130);
}

TEST_F (MassDisplayAnalysisTest, RateOfZeroUsesHop256AndReadsBin8190ForEveryBand)
{
    setRate (0.0);

    // Energy near Nyquist, so that bin 8190 differs from every low bin.
    auto nearNyquist = [] (long long i) { return (float) std::cos (pi * 8190.0 / 8192.0 * (double) i); };
    pushBoth (255, nearNyquist, nearNyquist);
    display->updateAnalysis();
    ASSERT_EQ (probe->inputBands()[0], 0.0f) << "a pass ran before 256 samples";

    pushBoth (1, nearNyquist, nearNyquist);
    display->updateAnalysis();
    ASSERT_EQ (probe->samplesSinceAnalysis(), 0);

    // The 256 samples sit at the end of the window, oldest first.
    std::complex<double> bin8190 {};
    for (int n = 0; n < 256; ++n)
    {
        const int j = 16384 - 256 + n;
        const double w = 0.5 - 0.5 * std::cos (2.0 * pi * j / 16383.0);
        bin8190 += (double) nearNyquist (n) * w * std::polar (1.0, -2.0 * pi * 8190.0 * j / 16384.0);
    }
    const double expected = 0.54 * std::abs (bin8190) / 4096.0;

    ASSERT_GT (expected, 0.0);
    for (int b = 0; b < 64; ++b)
        EXPECT_NEAR (probe->inputBands()[(size_t) b], expected, expected * 1e-3) << "band " << b;
    EXPECT_EQ (probe->addedBands()[0], 0.0f) << "output equal to input adds nothing";
}

TEST_F (MassDisplayAnalysisTest, SilenceDecaysBandsScaleAndBassLevel)
{
    seedBands (1.0e-3f);
    probe->scaleReference() = 0.01f;
    probe->bassLevel() = 0.5f;

    // One pass per tick at 48 kHz.
    pushBoth (1600);
    display->updateAnalysis();

    EXPECT_NEAR (probe->inputBands()[7], 0.46e-3f, 1e-9f);
    EXPECT_NEAR (probe->addedBands()[40], 0.46e-3f, 1e-9f);
    // Peak 0.46e-3 / 0.68 is below the old scale: it falls by 10 %.
    EXPECT_NEAR (probe->scaleReference(), 0.01f + (0.46e-3f / 0.68f - 0.01f) * 0.1f, 1e-7f);
    // Target 0.46e-3 / scale * 1.6 is below 0.5: 7.5 % of the distance.
    const float target = 0.46e-3f / probe->scaleReference() * 1.6f;
    EXPECT_NEAR (probe->bassLevel(), 0.5f + (target - 0.5f) * 0.075f, 1e-6f);

    // Once the bands are negligible, the scale glides towards its floor.
    feed (1600 * 30);
    const float before = probe->scaleReference();
    feed (1600);
    EXPECT_NEAR (probe->scaleReference(), before + (0.0001f - before) * 0.1f, 1e-9f);
    EXPECT_GE (probe->scaleReference(), 0.0001f);
}

TEST_F (MassDisplayAnalysisTest, SilenceKeepsTheBottomRowOfTheInputGlowLit)
{
    feed (1600 * 60);
    const auto& glow = probe->inputGlow();
    ASSERT_TRUE (glow.isValid());
    EXPECT_EQ (glow.getWidth(), 176);
    EXPECT_EQ (glow.getHeight(), 72);

    // Leftmost column: weight 1, intensity about 0.08 per tick, held at the cap.
    EXPECT_EQ (glow.getPixelAt (0, 71).getAlpha(), 178);
    EXPECT_LE (glow.getPixelAt (0, 60).getAlpha(), 7);
    EXPECT_GT (glow.getPixelAt (175, 71).getAlpha(), 0);
    for (int x = 0; x < 176; x += 25)
        EXPECT_EQ (probe->addedGlow().getPixelAt (x, 40).getAlpha(), 0);
}

TEST_F (MassDisplayAnalysisTest, GlowAlphaStopsAtItsCaps)
{
    auto input = [] (long long i) { return vexotest::sine (60.0, 48000.0, (int) i, 0.5f); };
    auto output = [] (long long i)
    { return vexotest::sine (60.0, 48000.0, (int) i, 0.5f) + vexotest::sine (40.0, 48000.0, (int) i, 0.8f); };
    feed (1600 * 80, input, output);

    auto maxAlpha = [] (const juce::Image& image)
    {
        int highest = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                highest = std::max (highest, (int) image.getPixelAt (x, y).getAlpha());
        return highest;
    };

    EXPECT_EQ (maxAlpha (probe->inputGlow()), 178);
    EXPECT_EQ (maxAlpha (probe->addedGlow()), 87);
}

TEST_F (MassDisplayAnalysisTest, AddedGlowFadesPixelByPixelOnceTheAddedBassStops)
{
    auto input = [] (long long i) { return vexotest::sine (60.0, 48000.0, (int) i, 0.5f); };
    auto withSub = [] (long long i)
    { return vexotest::sine (60.0, 48000.0, (int) i, 0.5f) + vexotest::sine (40.0, 48000.0, (int) i, 0.8f); };
    feed (1600 * 30, input, withSub);
    // Output equal to input: the added bands decay to nothing, and with them
    // every pixel's new intensity.
    feed (1600 * 25, input, input);

    const auto before = probe->addedGlow().createCopy();
    feed (1600, input, input);
    const auto& after = probe->addedGlow();

    int fading = 0;
    for (int y = 0; y < 72; ++y)
        for (int x = 0; x < 176; ++x)
        {
            const int old = before.getPixelAt (x, y).getAlpha();
            ASSERT_EQ ((int) after.getPixelAt (x, y).getAlpha(), (int) std::lround (0.92 * old)) << x << ", " << y;
            fading += old > 6 ? 1 : 0;
        }
    EXPECT_GT (fading, 100) << "the shimmer had not faded out yet";
}

TEST_F (MassDisplayAnalysisTest, SteadyFiftyHertzAddedToneLandsInTheNearestBand)
{
    int nearest = 0;
    for (int b = 1; b < 64; ++b)
        if (std::abs (std::log10 (20.0 * std::pow (10.0, b / 63.0) / 50.0))
            < std::abs (std::log10 (20.0 * std::pow (10.0, nearest / 63.0) / 50.0)))
            nearest = b;

    // At 96 kHz and above the bins are 5.9 Hz wide or more, and the linear
    // interpolation between them can put the maximum one band off.
    for (const double rate : { 44100.0, 48000.0 })
    {
        SCOPED_TRACE (juce::String (rate) + " Hz");
        rebuild();
        setRate (rate);
        auto tone = [rate] (long long i) { return vexotest::sine (50.0, rate, (int) i, 0.5f); };
        feed (40000, silence, tone, (int) (rate / 30.0));

        const auto& added = probe->addedBands();
        EXPECT_EQ (std::max_element (added.begin(), added.end()) - added.begin(), nearest);
        EXPECT_EQ (*std::max_element (probe->inputBands().begin(), probe->inputBands().end()), 0.0f);
        EXPECT_GT (probe->bassLevel(), 0.9f) << "a strong added tone drives the overlay";
        EXPECT_GT (probe->scaleReference(), added[(size_t) nearest]) << "the scale rises above the loudest band";
    }
}

TEST_F (MassDisplayAnalysisTest, BandHeightAndInterpolation)
{
    probe->scaleReference() = 0.002f;
    auto& bands = probe->inputBands();
    for (int b = 0; b < 64; ++b)
        bands[(size_t) b] = (float) b;

    struct Case
    {
        float t, value;
    };
    for (const auto& c : { Case { 0.0f, 0.0f },
                           Case { 0.5f, 31.5f },
                           Case { 1.0f, 63.0f },
                           Case { 1.5f, 63.0f },
                           Case { -0.2f, -12.6f } })
        EXPECT_NEAR (probe->bandValueAt (bands, c.t), c.value, 1e-4f) << "t = " << c.t;

    EXPECT_NEAR (probe->bandHeight (0.002f), 0.92f * (1.0f - std::exp (-1.24f)), 1e-6f);
    EXPECT_NEAR (probe->bandHeight (0.002f * 0.38f), 0.3457f, 1e-4f);
    EXPECT_EQ (probe->bandHeight (0.0f), 0.0f);
    EXPECT_EQ (probe->bandHeight (-1.0f), 0.0f);
    EXPECT_LT (probe->bandHeight (1.0e6f), 0.92f + 1e-6f);

    probe->scaleReference() = 0.0f; // divisions never use less than 0.0001
    EXPECT_NEAR (probe->bandHeight (0.0001f), 0.92f * (1.0f - std::exp (-1.24f)), 1e-6f);
}

TEST_F (MassDisplayAnalysisTest, SteadyTicksAllocateNothing)
{
    auto tone = [] (long long i) { return vexotest::sine (45.0, 48000.0, (int) i, 0.3f); };
    feed (1600 * 3, tone, tone);
    ASSERT_TRUE (probe->inputGlow().isValid());

    pushBoth (4096, tone, tone);
    allocationCount::calls = 0;
    allocationCount::enabled = true;
    display->updateAnalysis();
    allocationCount::enabled = false;

    EXPECT_EQ (allocationCount::calls.load(), 0);
    EXPECT_EQ (processor->inputFifo.getNumReady(), 0);
}
} // namespace
