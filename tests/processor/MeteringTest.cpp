/*
 * Tests check the meters and capture rings that VexolundAudioProcessor publishes alongside its
 * audio. The meters give per-channel RMS and peak in dB, and the rings hold input and output
 * samples mixed to mono. After each block the tests read inputRmsDb, inputPeakDb, outputRmsDb and
 * outputPeakDb, and drain inputFifo and outputFifo from their storage. Expected values are rebuilt
 * from the rendered samples with the meters' ballistics: the RMS glides towards each block's level
 * from a -100 dB floor with a 160 ms time constant, and the peak is the last block's.
 * VexolundSpectrumCapture::push is also driven directly to pin down full and wrapping rings.
 */
#include "processor/VexolundAudioProcessor.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

using vexotest::ProcessorHarness;

namespace
{
void processBlockOf (VexolundAudioProcessor& p, int channels, int samples, float value)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    for (int ch = 0; ch < channels; ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), value, samples);
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
}

std::vector<float> drain (juce::AbstractFifo& fifo, const VexolundCaptureStorage& storage)
{
    std::vector<float> out;
    int s1, n1, s2, n2;
    // Takes everything ready, which arrives in two pieces when the region wraps past the storage's
    // end; finishedRead then frees the space for the writer.
    fifo.prepareToRead (fifo.getNumReady(), s1, n1, s2, n2);
    out.insert (out.end(), storage.begin() + s1, storage.begin() + s1 + n1);
    out.insert (out.end(), storage.begin() + s2, storage.begin() + s2 + n2);
    fifo.finishedRead (n1 + n2);
    return out;
}
} // namespace

TEST (PublishedLevels, RmsFollowsBlockLevelsWithA160msTimeConstant)
{
    ProcessorHarness h (48000.0, 512);
    auto& p = *h.processor;
    h.setParameter ("mix", 0.0f);

    // A constant input of 1.0 is a block level of exactly 0 dB.
    for (int block = 1; block <= 70; ++block)
    {
        // After block n the reading is -100·0.935507^n, where 0.935507 = exp(-512/(0.16·48000)).
        // It passes -1 dB once n exceeds ln(0.01)/ln(0.935507) ≈ 69.08, so it is still below at
        // block 69 and above at block 70.
        processBlockOf (p, 2, 512, 1.0f);
        if (block == 1)
            EXPECT_NEAR ((float) p.inputRmsDb[0], -100.0f * 0.9355070f, 1e-3f);
        if (block == 69)
            EXPECT_LT ((float) p.inputRmsDb[0], -1.0f);
    }
    EXPECT_GT ((float) p.inputRmsDb[0], -1.0f) << "passes -1 dB after 70 blocks (0.75 s)";
    // A constant 1.0 gives a peak of exactly 0 dB.
    EXPECT_EQ ((float) p.inputPeakDb[0], 0.0f);

    ProcessorHarness h44 (44100.0, 512);
    processBlockOf (*h44.processor, 2, 512, 1.0f);
    // At 44.1 kHz the per-block factor is exp(-512/7056) ≈ 0.9300078.
    EXPECT_NEAR ((float) h44.processor->inputRmsDb[1], -100.0f * 0.9300078f, 1e-3f);
}

TEST (PublishedLevels, FullScaleSineReadsMinus3DbRmsAndAbout0DbPeak)
{
    ProcessorHarness h (48000.0, 512);
    h.render (48000 * 2, [] (long long i, int) { return vexotest::sine (997.0, 48000.0, (int) i, 1.0f); });
    for (size_t ch = 0; ch < 2; ++ch)
    {
        // A full-scale sine's RMS is 1/√2, or -3.01 dB. Its sampled peak comes within 0.05 dB of 0
        // but never goes above it.
        EXPECT_NEAR ((float) h.processor->inputRmsDb[ch], -3.01f, 0.05f);
        EXPECT_NEAR ((float) h.processor->inputPeakDb[ch], 0.0f, 0.05f);
        EXPECT_LE ((float) h.processor->inputPeakDb[ch], 0.0f);
    }
}

// The RMS glide stops a hair above the floor: once the remaining distance
// times (1 - factor) is below half a float step at 100, the sum rounds back.
TEST (PublishedLevels, SilenceEndsAtTheFloor)
{
    ProcessorHarness h (48000.0, 512);
    h.render (48000, [] (long long i, int) { return vexotest::sine (200.0, 48000.0, (int) i, 0.8f); });
    // 1000 silent blocks bring the RMS to within 1e-3 dB of the floor, and the peaks reach -100
    // exactly because each block's peak stands on its own.
    h.render (512 * 1000, [] (long long, int) { return 0.0f; });
    for (size_t ch = 0; ch < 2; ++ch)
    {
        EXPECT_NEAR ((float) h.processor->inputRmsDb[ch], -100.0f, 1e-3f);
        EXPECT_NEAR ((float) h.processor->outputRmsDb[ch], -100.0f, 1e-3f);
        EXPECT_EQ ((float) h.processor->inputPeakDb[ch], -100.0f);
        EXPECT_EQ ((float) h.processor->outputPeakDb[ch], -100.0f);
    }

    // A level at or below -100 dB shows the floor.
    processBlockOf (*h.processor, 2, 512, 0.00001f);
    // 0.00001 is exactly -100 dB, so it reads as the floor.
    EXPECT_EQ ((float) h.processor->inputPeakDb[0], -100.0f);
}

TEST (PublishedLevels, MetersSeeClampedInputWhileTheInputRingKeepsRawSamples)
{
    ProcessorHarness h (48000.0, 64);
    // 100 is clamped to 16 before metering, and 20·log10(16) = 24.08 dB.
    processBlockOf (*h.processor, 2, 64, 100.0f);
    EXPECT_NEAR ((float) h.processor->inputPeakDb[0], 24.08f, 0.01f);
    EXPECT_LE ((float) h.processor->outputPeakDb[0], 24.09f);

    // The input ring keeps the raw 100, while every output-ring sample stays within 16.
    const auto raw = drain (h.processor->inputFifo, h.processor->inputCapture);
    ASSERT_EQ (raw.size(), 64u);
    EXPECT_EQ (raw.front(), 100.0f);
    for (float v : drain (h.processor->outputFifo, h.processor->outputCapture))
        ASSERT_LE (std::abs (v), 16.0f);
}

TEST (PublishedLevels, EmptyBlocksKeepRmsAndRecomputePeaksFromUnchangedLevels)
{
    ProcessorHarness h (48000.0, 256);
    auto& p = *h.processor;
    // 0.5 gives a block level of -6.02 dB.
    processBlockOf (p, 2, 256, 0.5f);
    const float rms = p.inputRmsDb[0], peak = p.inputPeakDb[0];

    // A zero-sample block leaves RMS and peak exactly as they were.
    processBlockOf (p, 2, 0, 0.0f);
    EXPECT_EQ ((float) p.inputRmsDb[0], rms);
    EXPECT_EQ ((float) p.inputPeakDb[0], peak);

    // Samples but no channels: the RMS glides further towards the last level.
    juce::AudioBuffer<float> noChannels (0, 256);
    juce::MidiBuffer midi;
    // Zero channels with 256 samples still advance the glide towards the last level of -6.02 dB,
    // so the RMS rises while the peak stays the same.
    p.processBlock (noChannels, midi);
    EXPECT_GT ((float) p.inputRmsDb[0], rms);
    EXPECT_EQ ((float) p.inputPeakDb[0], peak);
}

TEST (PublishedLevels, StayFiniteWhateverTheAnnouncedRate)
{
    for (double rate : { 0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), 1.0 })
        for (int samples : { 0, 1, 512 })
        {
            vexotest::ScopedTempHome home;
            VexolundAudioProcessor p;
            // Degenerate rates are combined with empty, single-sample and full blocks; all four
            // meters must stay finite, and the output RMS must stay between -100 and 24.09 dB.
            p.setRateAndBufferSizeDetails (rate, 512);
            p.prepareToPlay (rate, 512);
            for (int i = 0; i < 3; ++i)
                processBlockOf (p, 2, samples, 0.25f);
            for (size_t ch = 0; ch < 2; ++ch)
            {
                EXPECT_TRUE (std::isfinite ((float) p.inputRmsDb[ch])) << rate << " " << samples;
                EXPECT_TRUE (std::isfinite ((float) p.outputRmsDb[ch])) << rate << " " << samples;
                EXPECT_GE ((float) p.outputRmsDb[ch], -100.0f);
                EXPECT_LE ((float) p.outputRmsDb[ch], 24.09f);
            }
        }
}

TEST (ChannelHandling, MonoBlocksMirrorLeftValuesAndCaptureChannelZero)
{
    ProcessorHarness h (48000.0, 512, 1);
    auto& p = *h.processor;
    const auto out = h.render (512, [] (long long i, int) { return vexotest::sine (300.0, 48000.0, (int) i, 0.5f); });

    // In a mono block the left value fills both meter slots.
    EXPECT_EQ ((float) p.inputRmsDb[0], (float) p.inputRmsDb[1]);
    EXPECT_EQ ((float) p.outputPeakDb[0], (float) p.outputPeakDb[1]);

    const auto in = drain (p.inputFifo, p.inputCapture);
    ASSERT_EQ (in.size(), 512u);
    // Channel 0 goes into the ring as is, not halved, so each captured sample equals the generated
    // sine.
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ (in[(size_t) i], vexotest::sine (300.0, 48000.0, i, 0.5f));
    EXPECT_EQ (drain (p.outputFifo, p.outputCapture), out[0]);
}

TEST (ChannelHandling, ChannelsBeyondTheSecondAreNeitherProcessedMeasuredNorCaptured)
{
    ProcessorHarness h (48000.0, 256, 4);
    auto& p = *h.processor;
    // Channels 2 and 3 carry 11 and 12 and must come out unchanged, while the meter and ring see
    // only the 0.3-amplitude tone.
    const auto out = h.render (256,
                               [] (long long i, int ch)
                               { return ch < 2 ? vexotest::sine (100.0, 48000.0, (int) i, 0.3f) : 9.0f + (float) ch; });
    for (float v : out[2])
        ASSERT_EQ (v, 11.0f);
    for (float v : out[3])
        ASSERT_EQ (v, 12.0f);
    EXPECT_LT ((float) p.inputPeakDb[0], 0.0f);
    for (float v : drain (p.inputFifo, p.inputCapture))
        ASSERT_LE (std::abs (v), 0.3f);
}

TEST (CaptureRing, KeepsTheNewestSamplesThatFitAndTakesNothingWhenFull)
{
    juce::AbstractFifo fifo (vexolundCaptureCapacity);
    auto storage = std::make_unique<VexolundCaptureStorage>();

    // Fills all but 100 of the 65535 places the ring can hold.
    juce::AudioBuffer<float> filler (1, 65535 - 100);
    filler.clear();
    VexolundSpectrumCapture::push (filler, fifo, *storage);
    ASSERT_EQ (fifo.getFreeSpace(), 100);

    juce::AudioBuffer<float> block (2, 512);
    for (int i = 0; i < 512; ++i)
    {
        block.setSample (0, i, (float) i);
        block.setSample (1, i, (float) i + 2.0f);
    }
    // 512 samples arrive with only 100 free places, and afterwards the ring reports 65535 ready.
    VexolundSpectrumCapture::push (block, fifo, *storage);
    ASSERT_EQ (fifo.getNumReady(), 65535);

    // Skip the filler, then the ring holds samples 412..511 as (L + R) / 2.
    fifo.finishedRead (65535 - 100);
    const auto taken = drain (fifo, *storage);
    ASSERT_EQ (taken.size(), 100u);
    // Left i and right i + 2 average to i + 1, so the kept samples 412..511 read 413..512.
    for (int k = 0; k < 100; ++k)
        ASSERT_EQ (taken[(size_t) k], (float) (412 + k) + 1.0f);

    // Fill it completely: a full ring takes nothing more.
    juce::AudioBuffer<float> big (1, 65535);
    big.clear();
    VexolundSpectrumCapture::push (big, fifo, *storage);
    ASSERT_EQ (fifo.getFreeSpace(), 0);
    // A push into a full ring leaves its contents unchanged.
    VexolundSpectrumCapture::push (block, fifo, *storage);
    EXPECT_EQ (fifo.getNumReady(), 65535);
}

TEST (CaptureRing, WithoutAReaderFillsTo65535AndKeepsItsSamples)
{
    ProcessorHarness h (48000.0, 8192);
    // 85536 samples in 8192-sample blocks with no reader: both rings stop at 65535, and index 1
    // still holds sample 1, which is 1 % 100 × 0.001.
    h.render (65536 + 20000, [] (long long i, int) { return (float) (i % 100) * 0.001f; });
    EXPECT_EQ (h.processor->inputFifo.getNumReady(), 65535);
    EXPECT_EQ (h.processor->outputFifo.getNumReady(), 65535);
    const auto in = drain (h.processor->inputFifo, h.processor->inputCapture);
    EXPECT_EQ (in[1], 0.001f) << "the oldest samples stay until a reader takes them";
}

//==============================================================================
// Each meter column shows its own side: a louder left and a quieter right (and
// the other way round) must come out of every published value on the same
// side, for the input and for the engine's output. The expected values follow
// the meter's ballistics from the rendered blocks: the RMS glides towards each
// block's level with a 160 ms time constant, the peak is the last block's.
namespace
{
struct SideLevels
{
    std::vector<double> rmsDb, peakDb; // one per block
};

// Zero, negative values and anything below -100 dB all read as the -100 floor.
double levelDbOf (double v) { return v > 0.0 ? std::max (-100.0, 20.0 * std::log10 (v)) : -100.0; }

SideLevels blockLevels (const std::vector<float>& samples, int block)
{
    SideLevels levels;
    // Only whole blocks count; a trailing partial block is dropped.
    for (size_t start = 0; start + (size_t) block <= samples.size(); start += (size_t) block)
    {
        double peak = 0.0;
        for (size_t i = start; i < start + (size_t) block; ++i)
            peak = std::max (peak, (double) std::abs (samples[i]));
        levels.rmsDb.push_back (levelDbOf (vexotest::rms (samples, start, (size_t) block)));
        levels.peakDb.push_back (levelDbOf (peak));
    }
    return levels;
}

double glidedRmsDb (const SideLevels& levels, int block, double rate)
{
    // Starting from -100, each block pulls db towards its own level by a fraction of 1 - factor,
    // the same glide the processor applies.
    const double factor = std::exp (-block / (0.16 * rate));
    double db = -100.0;
    for (double level : levels.rmsDb)
        db = (db - level) * factor + level;
    return db;
}

struct SideCase
{
    const char* what;
    float leftAmplitude, rightAmplitude;
    double hz;
};
} // namespace

TEST (PublishedLevels, EachChannelShowsItsOwnSideForInputAndOutput)
{
    const SideCase cases[] = {
        { "loud left, quiet right, 80 Hz", 0.5f, 0.06f, 80.0 },
        { "quiet left, loud right, 997 Hz", 0.03f, 0.7f, 997.0 },
        { "left only, 150 Hz", 0.4f, 0.0f, 150.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ProcessorHarness h (48000.0, 512);
        std::vector<std::vector<float>> input (2);
        // Renders 90 blocks of 512 samples, about 0.96 s, while the lambda records each channel's
        // input as it is generated.
        const auto output = h.render (512 * 90,
                                      [&] (long long i, int ch)
                                      {
                                          const float v = vexotest::sine (
                                              c.hz, 48000.0, (int) i, ch == 0 ? c.leftAmplitude : c.rightAmplitude);
                                          input[(size_t) ch].push_back (v);
                                          return v;
                                      });

        struct Published
        {
            const char* name;
            const vexolund::StereoSharedFloat& values;
            const std::vector<std::vector<float>>& signal;
            bool peak;
        };
        const auto& p = *h.processor;
        const Published published[] = {
            { "input RMS", p.inputRmsDb, input, false },
            { "input peak", p.inputPeakDb, input, true },
            { "output RMS", p.outputRmsDb, output, false },
            { "output peak", p.outputPeakDb, output, true },
        };

        for (const auto& m : published)
            for (size_t ch = 0; ch < 2; ++ch)
            {
                const auto levels = blockLevels (m.signal[ch], 512);
                // Peaks are compared against the last block only; the RMS replays the glide over
                // every block.
                const double expected = m.peak ? levels.peakDb.back() : glidedRmsDb (levels, 512, 48000.0);
                EXPECT_NEAR ((float) m.values[ch], expected, 0.02) << m.name << ", channel " << ch;
            }

        // The sides really differ, so a value from the other side shows.
        EXPECT_GT (std::abs ((float) p.inputPeakDb[0] - (float) p.inputPeakDb[1]), 10.0f);
        EXPECT_GT (std::abs ((float) p.outputRmsDb[0] - (float) p.outputRmsDb[1]), 6.0f);
    }
}

// The ring's storage ends somewhere inside most pushes: the part written at
// the storage's start after the wrap must be the same mono mix as the rest.
TEST (CaptureRing, APushAcrossTheStoragesEndKeepsTheMixOnBothSides)
{
    // Samples before the end of the storage when the block arrives.
    for (int beforeEnd : { 1, 100, 511 })
    {
        SCOPED_TRACE ("the block starts " + juce::String (beforeEnd) + " samples before the end");
        juce::AbstractFifo fifo (vexolundCaptureCapacity);
        auto storage = std::make_unique<VexolundCaptureStorage>();

        // Move the write position near the end, then empty the ring.
        juce::AudioBuffer<float> filler (1, vexolundCaptureCapacity - beforeEnd);
        filler.clear();
        // Writing capacity - beforeEnd samples and then reading them all leaves the ring empty,
        // with its write position beforeEnd places from the storage's end.
        VexolundSpectrumCapture::push (filler, fifo, *storage);
        fifo.finishedRead (fifo.getNumReady());

        juce::AudioBuffer<float> block (2, 512);
        for (int i = 0; i < 512; ++i)
        {
            block.setSample (0, i, (float) i);
            block.setSample (1, i, 1000.0f - 3.0f * (float) i);
        }
        // This 512-sample block wraps: its first beforeEnd samples go at the end of the storage
        // and the rest at its start.
        VexolundSpectrumCapture::push (block, fifo, *storage);

        const auto taken = drain (fifo, *storage);
        ASSERT_EQ (taken.size(), 512u);
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ (taken[(size_t) i], ((float) i + 1000.0f - 3.0f * (float) i) * 0.5f) << "sample " << i;
    }
}
