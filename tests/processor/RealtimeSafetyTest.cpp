// The audio thread must not allocate, and no combination of sample rate,
// block size and input may produce NaN, infinity or subnormal output.

#include "processor/VexolundAudioProcessor.h"
#include "support/HeapHooks.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

// Every heap allocation of the process is counted, but only on a thread that
// asked for it: nothing another thread does can fail the test. The counters
// are thread_local in the executable, so reading them allocates nothing.
// The heap wrapper (support/HeapHooks.cpp) reports every allocation, through
// the sanitizer's allocator hooks where a sanitizer owns the heap.
namespace
{
// Set just around the call being measured and cleared right after it, so the test's own messages
// and gtest's bookkeeping never add to the count.
thread_local bool countAllocations = false;
// Reset to zero before each measured span; only heapBlockAllocated raises it.
thread_local long allocationCount = 0;
} // namespace

namespace vexotest
{
// Runs inside the allocator on the calling thread: it only reads a flag and bumps a counter, so it
// touches no heap and takes no lock.
void heapBlockAllocated (void*) noexcept
{
    if (countAllocations)
        ++allocationCount;
}

// Releases are not counted, because the tests ask only whether a block was handed out.
void heapBlockReleased (std::size_t) noexcept {}
} // namespace vexotest

namespace
{
using EnginePath = VexolundAudioProcessor::EnginePath;

// Where an escaped allocation goes, so that no compiler drops it.
void* volatile escaped = nullptr;

// One way of getting a block from the heap, paired with the call that gives that block back.
struct AllocationForm
{
    const char* name;
    void* (*allocate)();
    void (*release) (void*);
};

// 64 is a power of two and a multiple of sizeof(void*), which both aligned_alloc and
// posix_memalign require.
constexpr std::size_t formAlignment = 64;
constexpr std::size_t formSize = formAlignment; // aligned_alloc wants a multiple
// Passed to the aligned forms of new and again to their deletes, which must receive the same
// alignment.
constexpr std::align_val_t newAlignment { formAlignment };

// Each overload of operator new, each C allocation function and posix_memalign; realloc of null
// acts as malloc, and calloc(4, 64) asks for 256 bytes.
const AllocationForm allocationForms[] = {
    { "new", [] { return ::operator new (formSize); }, [] (void* p) { ::operator delete (p); } },
    { "new[]", [] { return ::operator new[] (formSize); }, [] (void* p) { ::operator delete[] (p); } },
    { "nothrow new", [] { return ::operator new (formSize, std::nothrow); }, [] (void* p) { ::operator delete (p); } },
    { "nothrow new[]",
      [] { return ::operator new[] (formSize, std::nothrow); },
      [] (void* p) { ::operator delete[] (p); } },
    { "aligned new",
      [] { return ::operator new (formSize, newAlignment); },
      [] (void* p) { ::operator delete (p, newAlignment); } },
    { "aligned new[]",
      [] { return ::operator new[] (formSize, newAlignment); },
      [] (void* p) { ::operator delete[] (p, newAlignment); } },
    { "aligned nothrow new",
      [] { return ::operator new (formSize, newAlignment, std::nothrow); },
      [] (void* p) { ::operator delete (p, newAlignment); } },
    { "aligned nothrow new[]",
      [] { return ::operator new[] (formSize, newAlignment, std::nothrow); },
      [] (void* p) { ::operator delete[] (p, newAlignment); } },
    { "malloc", [] { return std::malloc (formSize); }, [] (void* p) { std::free (p); } },
    { "calloc", [] { return std::calloc (4, formSize); }, [] (void* p) { std::free (p); } },
    { "realloc", [] { return std::realloc (nullptr, formSize); }, [] (void* p) { std::free (p); } },
    { "aligned_alloc", [] { return std::aligned_alloc (formAlignment, formSize); }, [] (void* p) { std::free (p); } },
    { "posix_memalign",
      []
      {
          // posix_memalign returns an error code and writes the block through its first argument;
          // a failure becomes null, which the test then reports.
          void* p = nullptr;
          return posix_memalign (&p, formAlignment, formSize) == 0 ? p : nullptr;
      },
      [] (void* p) { std::free (p); } },
};
} // namespace

// Without this, a toolchain whose allocations bypass the counting would let
// the test below pass whatever processBlock does.
TEST (RealtimeSafety, AllocationCountSeesEveryForm)
{
    for (const auto& form : allocationForms)
    {
        // Reset, enable, allocate, disable, in that order, so only the allocation itself is
        // counted and the EXPECT messages below are not.
        allocationCount = 0;
        countAllocations = true;
        escaped = form.allocate();
        countAllocations = false;

        EXPECT_NE (escaped, nullptr) << form.name;
        // At least one, not exactly one, so a form that passes through more than one wrapped
        // function still counts as seen.
        EXPECT_GE (allocationCount, 1) << form.name;
        // Released only after counting has stopped, through the form's own release.
        form.release (escaped);
    }
}

TEST (RealtimeSafety, ProcessBlockNeverAllocates)
{
    // Stereo blocks from 1 to 8192 frames (13 sizes: with the switch pattern
    // below, every size meets every switch combination), mono blocks, and
    // empty ones.
    const int stereoSizes[] = { 1, 2, 3, 4, 7, 8, 12, 16, 31, 64, 512, 1999, 8192 };
    // The mono sizes mix a middle size with the smallest and the largest.
    const int monoSizes[] = { 333, 1, 4, 8192 };

    // Each path is forced in turn on a fresh processor, so no state from one path carries into the
    // other.
    for (const auto path : { EnginePath::perFrame, EnginePath::wide })
    {
        SCOPED_TRACE (path == EnginePath::wide ? "wide path forced" : "per-frame path forced");
        vexotest::ScopedTempHome home;
        VexolundAudioProcessor p;
        p.requestEnginePath (path);
        p.setRateAndBufferSizeDetails (48000.0, 8192);
        // Prepared for the largest block size used, 8192, before any counting starts.
        p.prepareToPlay (48000.0, 8192);
        if (path == EnginePath::wide && ! p.supportsWideEngine())
            std::cout << "[ NOTE     ] this processor has no AVX2: the wide path is not exercised\n";

        // Every buffer is built here, before the loop, so their allocations fall outside every
        // counted span.
        std::vector<juce::AudioBuffer<float>> stereo, mono;
        for (int n : stereoSizes)
            stereo.emplace_back (2, n);
        for (int n : monoSizes)
            mono.emplace_back (1, n);
        juce::AudioBuffer<float> empty (2, 0);
        juce::MidiBuffer midi;
        auto* drive = p.apvts.getParameter ("drive");
        auto* trench = p.apvts.getParameter ("killTrench");
        // Counts frames across blocks so the sine continues where the last block stopped.
        long long position = 0;

        for (int block = 0; block < 200; ++block)
        {
            // drive repeats every 3 blocks and killTrench every 5, so the switch pattern repeats
            // every 15 blocks; pairing 13 sizes with 15 patterns takes 195 blocks, and 200 covers
            // them.
            auto& s = stereo[(size_t) block % stereo.size()];
            auto& m = mono[(size_t) block % mono.size()];
            vexotest::fill (
                s, position, [] (long long i, int) { return vexotest::sine (80.0, 48000.0, (int) i, 0.7f); });
            // The mono input is 0.2, with a NaN at every 50th absolute frame that the processor
            // must absorb.
            vexotest::fill (m, position, [] (long long i, int) { return i % 50 == 0 ? NAN : 0.2f; });
            position += s.getNumSamples();
            // drive is on in blocks 0, 3, 6 and so on; killTrench is on when block % 5 is 0 or 1.
            drive->setValueNotifyingHost (block % 3 == 0 ? 1.0f : 0.0f);
            trench->setValueNotifyingHost (block % 5 < 2 ? 1.0f : 0.0f);

            // Stereo, mono and empty blocks go to the same processor in turn, so consecutive
            // blocks change channel count.
            for (auto* buffer : { &s, &m, &empty })
            {
                const int n = buffer->getNumSamples();
                allocationCount = 0;
                countAllocations = true;
                p.processBlock (*buffer, midi);
                countAllocations = false;

                // ASSERT stops at the first block that allocates and names its number and shape.
                ASSERT_EQ (allocationCount, 0) << "block " << block << ", " << buffer->getNumChannels() << " x " << n;
                const auto ran = p.lastBlockEngineFrames();
                // The wide engine must run exactly the frames that forcedWideFrames expects for
                // the forced path, and the per-frame engine the rest, so the two always add up to
                // n.
                ASSERT_EQ (ran.wide, vexotest::forcedWideFrames (p, path, n)) << "block " << block << ", " << n;
                ASSERT_EQ (ran.perFrame, n - ran.wide) << "block " << block << ", " << n;
            }
        }
    }
}

TEST (RealtimeSafety, EveryRateAndBlockSizeGivesFiniteNormalOutput)
{
    // Ten rates from 1 Hz to 384 kHz, each with seven block sizes, for 70 runs.
    const double rates[] = { 1.0, 8000.0, 11025.0, 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0, 384000.0 };
    const int blockSizes[] = { 1, 7, 64, 511, 512, 1999, 8192 };

    for (double rate : rates)
        for (int blockSize : blockSizes)
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, " + juce::String (blockSize));
            vexotest::ProcessorHarness h (rate, blockSize);
            // Every switch on, movement at its maximum and output at +12 dB: the most gain and the
            // most stages the chain offers.
            h.setParameter ("drive", 1.0f);
            h.setParameter ("killTrench", 1.0f);
            h.setParameter ("movement", 1.0f);
            h.setParameter ("output", 12.0f);

            // A fixed seed, so every run feeds the same noise.
            juce::Random random (42);
            // At least 16384 frames and at least three blocks: a block size of 8192 gives 24576, a
            // block size of 64 gives 16384.
            const long long total = std::max<long long> (16384, 3 * blockSize);
            const auto out =
                h.render (total,
                          [&] (long long i, int)
                          {
                              // A NaN at frames 3, 1012, 2021 and at every 1009th frame after
                              // that.
                              if (i % 1009 == 3)
                                  return std::numeric_limits<float>::quiet_NaN();
                              if (i > total / 2)
                                  return 1.0e-39f; // subnormal input after the tone
                              // During the first half, a 55 Hz tone at amplitude 2 plus up to 0.1
                              // of noise.
                              return vexotest::sine (55.0, rate, (int) i, 2.0f) + 0.1f * random.nextFloat();
                          });

            for (const auto& ch : out)
                for (float v : ch)
                {
                    // Every output sample must be finite, must not be subnormal and must stay
                    // within ±16.
                    ASSERT_TRUE (std::isfinite (v));
                    ASSERT_NE (std::fpclassify (v), FP_SUBNORMAL);
                    ASSERT_LE (std::abs (v), 16.0f);
                }
            // The per-channel output level in dB must be finite as well.
            for (size_t ch = 0; ch < 2; ++ch)
                ASSERT_TRUE (std::isfinite ((float) h.processor->outputRmsDb[ch]));
        }
}
