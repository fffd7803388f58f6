// The audio thread must not allocate, and no combination of sample rate,
// block size and input may produce NaN, infinity or subnormal output.

#include "processor/VexolundAudioProcessor.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
std::atomic<bool> countAllocations { false };
std::atomic<long> allocationCount { 0 };
} // namespace

void* operator new (std::size_t size)
{
    if (countAllocations.load (std::memory_order_relaxed))
        allocationCount.fetch_add (1, std::memory_order_relaxed);
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* operator new[] (std::size_t size) { return operator new (size); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

TEST (RealtimeSafety, ProcessBlockNeverAllocates)
{
    vexotest::ScopedTempHome home;
    VexolundAudioProcessor p;
    p.setRateAndBufferSizeDetails (48000.0, 512);
    p.prepareToPlay (48000.0, 512);

    juce::AudioBuffer<float> stereo (2, 512), mono (1, 333), empty (2, 0);
    juce::MidiBuffer midi;
    auto* drive = p.apvts.getParameter ("drive");
    auto* trench = p.apvts.getParameter ("killTrench");

    for (int block = 0; block < 200; ++block)
    {
        vexotest::fill (
            stereo, block * 512, [] (long long i, int) { return vexotest::sine (80.0, 48000.0, (int) i, 0.7f); });
        vexotest::fill (mono, block * 333, [] (long long i, int) { return i % 50 == 0 ? NAN : 0.2f; });
        drive->setValueNotifyingHost (block % 3 == 0 ? 1.0f : 0.0f);
        trench->setValueNotifyingHost (block % 5 < 2 ? 1.0f : 0.0f);

        allocationCount = 0;
        countAllocations = true;
        p.processBlock (stereo, midi);
        p.processBlock (mono, midi);
        p.processBlock (empty, midi);
        countAllocations = false;
        ASSERT_EQ (allocationCount.load(), 0) << "block " << block;
    }
}

TEST (RealtimeSafety, EveryRateAndBlockSizeGivesFiniteNormalOutput)
{
    const double rates[] = { 1.0, 8000.0, 11025.0, 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0, 384000.0 };
    const int blockSizes[] = { 1, 7, 64, 511, 512, 1999, 8192 };

    for (double rate : rates)
        for (int blockSize : blockSizes)
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, " + juce::String (blockSize));
            vexotest::ProcessorHarness h (rate, blockSize);
            h.setParameter ("drive", 1.0f);
            h.setParameter ("killTrench", 1.0f);
            h.setParameter ("movement", 1.0f);
            h.setParameter ("output", 12.0f);

            juce::Random random (42);
            const long long total = std::max<long long> (16384, 3 * blockSize);
            const auto out =
                h.render (total,
                          [&] (long long i, int)
                          {
                              if (i % 1009 == 3)
                                  return std::numeric_limits<float>::quiet_NaN();
                              if (i > total / 2)
                                  return 1.0e-39f; // subnormal input after the tone
                              return vexotest::sine (55.0, rate, (int) i, 2.0f) + 0.1f * random.nextFloat();
                          });

            for (const auto& ch : out)
                for (float v : ch)
                {
                    ASSERT_TRUE (std::isfinite (v));
                    ASSERT_NE (std::fpclassify (v), FP_SUBNORMAL);
                    ASSERT_LE (std::abs (v), 16.0f);
                }
            for (size_t ch = 0; ch < 2; ++ch)
                ASSERT_TRUE (std::isfinite ((float) h.processor->outputRmsDb[ch]));
        }
}
