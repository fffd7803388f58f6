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
        processBlockOf (p, 2, 512, 1.0f);
        if (block == 1)
            EXPECT_NEAR ((float) p.inputRmsDb[0], -100.0f * 0.9355070f, 1e-3f);
        if (block == 69)
            EXPECT_LT ((float) p.inputRmsDb[0], -1.0f);
    }
    EXPECT_GT ((float) p.inputRmsDb[0], -1.0f) << "passes -1 dB after 70 blocks (0.75 s)";
    EXPECT_EQ ((float) p.inputPeakDb[0], 0.0f);

    ProcessorHarness h44 (44100.0, 512);
    processBlockOf (*h44.processor, 2, 512, 1.0f);
    EXPECT_NEAR ((float) h44.processor->inputRmsDb[1], -100.0f * 0.9300078f, 1e-3f);
}

TEST (PublishedLevels, FullScaleSineReadsMinus3DbRmsAndAbout0DbPeak)
{
    ProcessorHarness h (48000.0, 512);
    h.render (48000 * 2, [] (long long i, int) { return vexotest::sine (997.0, 48000.0, (int) i, 1.0f); });
    for (size_t ch = 0; ch < 2; ++ch)
    {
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
    EXPECT_EQ ((float) h.processor->inputPeakDb[0], -100.0f);
}

TEST (PublishedLevels, MetersSeeClampedInputWhileTheInputRingKeepsRawSamples)
{
    ProcessorHarness h (48000.0, 64);
    processBlockOf (*h.processor, 2, 64, 100.0f);
    EXPECT_NEAR ((float) h.processor->inputPeakDb[0], 24.08f, 0.01f);
    EXPECT_LE ((float) h.processor->outputPeakDb[0], 24.09f);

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
    processBlockOf (p, 2, 256, 0.5f);
    const float rms = p.inputRmsDb[0], peak = p.inputPeakDb[0];

    processBlockOf (p, 2, 0, 0.0f);
    EXPECT_EQ ((float) p.inputRmsDb[0], rms);
    EXPECT_EQ ((float) p.inputPeakDb[0], peak);

    // Samples but no channels: the RMS glides further towards the last level.
    juce::AudioBuffer<float> noChannels (0, 256);
    juce::MidiBuffer midi;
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

    EXPECT_EQ ((float) p.inputRmsDb[0], (float) p.inputRmsDb[1]);
    EXPECT_EQ ((float) p.outputPeakDb[0], (float) p.outputPeakDb[1]);

    const auto in = drain (p.inputFifo, p.inputCapture);
    ASSERT_EQ (in.size(), 512u);
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ (in[(size_t) i], vexotest::sine (300.0, 48000.0, i, 0.5f));
    EXPECT_EQ (drain (p.outputFifo, p.outputCapture), out[0]);
}

TEST (ChannelHandling, ChannelsBeyondTheSecondAreNeitherProcessedMeasuredNorCaptured)
{
    ProcessorHarness h (48000.0, 256, 4);
    auto& p = *h.processor;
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
    VexolundSpectrumCapture::push (block, fifo, *storage);
    ASSERT_EQ (fifo.getNumReady(), 65535);

    // Skip the filler, then the ring holds samples 412..511 as (L + R) / 2.
    fifo.finishedRead (65535 - 100);
    const auto taken = drain (fifo, *storage);
    ASSERT_EQ (taken.size(), 100u);
    for (int k = 0; k < 100; ++k)
        ASSERT_EQ (taken[(size_t) k], (float) (412 + k) + 1.0f);

    // Fill it completely: a full ring takes nothing more.
    juce::AudioBuffer<float> big (1, 65535);
    big.clear();
    VexolundSpectrumCapture::push (big, fifo, *storage);
    ASSERT_EQ (fifo.getFreeSpace(), 0);
    VexolundSpectrumCapture::push (block, fifo, *storage);
    EXPECT_EQ (fifo.getNumReady(), 65535);
}

TEST (CaptureRing, WithoutAReaderFillsTo65535AndKeepsItsSamples)
{
    ProcessorHarness h (48000.0, 8192);
    h.render (65536 + 20000, [] (long long i, int) { return (float) (i % 100) * 0.001f; });
    EXPECT_EQ (h.processor->inputFifo.getNumReady(), 65535);
    EXPECT_EQ (h.processor->outputFifo.getNumReady(), 65535);
    const auto in = drain (h.processor->inputFifo, h.processor->inputCapture);
    EXPECT_EQ (in[1], 0.001f) << "the oldest samples stay until a reader takes them";
}
