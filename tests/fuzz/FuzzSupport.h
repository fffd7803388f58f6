#pragma once

// What both fuzz targets share: JUCE set up once per process, a private HOME,
// one processed block with its output check, and the invariant check that
// aborts, so that libFuzzer keeps the input.

#include "support/LimitDocuments.h"
#include "support/TestHelpers.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <signal.h>
#include <unistd.h>

namespace vexofuzz
{
[[noreturn]] inline void fail (const char* what)
{
    std::fprintf (stderr, "\n==== invariant broken: %s\n", what);
    std::abort();
}

inline void require (bool condition, const char* what)
{
    if (! condition)
        fail (what);
}

// The message manager (the parameter state runs a timer) and a HOME of the
// process's own, so that the preset folder is private to this run. The HOME
// lies in memory (/dev/shm) where there is one: every preset save ends in an
// fsync, which on a disk would cost more than everything else together.
inline void setUpProcess()
{
    static auto* juce = new juce::ScopedJuceInitialiser_GUI();
    (void) juce;

    const juce::File shm ("/dev/shm");
    const auto parent =
        shm.isDirectory() && shm.hasWriteAccess() ? shm : juce::File::getSpecialLocation (juce::File::tempDirectory);

    // A process that crashed could not remove its HOME: remove those whose
    // process is gone.
    for (const auto& stale : parent.findChildFiles (juce::File::findDirectories, false, "vexolund-fuzz-home-*"))
    {
        const auto pid = stale.getFileName().fromLastOccurrenceOf ("-", false, false).getIntValue();
        if (pid > 0 && kill (pid, 0) != 0 && errno == ESRCH)
            stale.deleteRecursively();
    }

    static const auto home = parent.getChildFile ("vexolund-fuzz-home-" + juce::String (getpid()));
    home.deleteRecursively();
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    unsetenv ("XDG_CONFIG_HOME");
    std::atexit ([] { home.deleteRecursively(); });
}

using ParameterValues = std::array<float, vexolund::numParameters>;

inline ParameterValues parameterValues (VexolundAudioProcessor& processor)
{
    ParameterValues values {};
    for (size_t i = 0; i < vexolund::numParameters; ++i)
        values[i] = processor.apvts.getRawParameterValue (vexolund::parameterIdsInHostOrder[i])->load();
    return values;
}

// Bitwise, so that a NaN that went in and out counts as a change.
inline bool sameValues (const ParameterValues& a, const ParameterValues& b)
{
    return std::memcmp (a.data(), b.data(), sizeof (a)) == 0;
}

// One short block of a generated stereo bass signal at 48 kHz: every output
// sample must be a finite number within +-16.
inline void processAndCheck (VexolundAudioProcessor& processor)
{
    constexpr double rate = 48000.0;
    constexpr int samples = 512;

    processor.setRateAndBufferSizeDetails (rate, samples);
    processor.prepareToPlay (rate, samples);

    juce::AudioBuffer<float> buffer (2, samples);
    vexotest::fill (buffer,
                    0,
                    [] (long long i, int channel)
                    {
                        return channel == 0 ? vexotest::sine (55.0, rate, (int) i, 0.9f)
                                            : vexotest::sine (82.0, rate, (int) i, 0.7f)
                                                  + vexotest::sine (1000.0, rate, (int) i, 0.2f);
                    });

    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const float v = buffer.getSample (channel, i);
            require (std::isfinite (v) && std::abs (v) <= 16.0f, "output sample not finite or beyond +-16");
        }
}

// Runs write(folder) and exits when VEXOLUND_FUZZ_WRITE_SEEDS names a folder:
// the seed corpus is made by the program itself (see the README).
inline void writeSeedsIfAsked (const std::function<void (const juce::File&)>& write)
{
    if (const char* path = std::getenv ("VEXOLUND_FUZZ_WRITE_SEEDS"))
    {
        const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (path));
        folder.createDirectory();
        write (folder);
        std::exit (0);
    }
}

// Writes the documents at the limits (tests/support/LimitDocuments.h), each
// as this target's input, and exits, when VEXOLUND_FUZZ_WRITE_LIMIT_INPUTS
// names a folder: regression inputs too large to keep in the repository,
// made in the build folder before the fuzz tests run. For each kind: the
// largest document taken, the one at the limit where only its saved form
// does not fit, and one step over the limit; and one far beyond them all.
inline void writeLimitInputsIfAsked (const std::function<juce::MemoryBlock (const std::string&)>& inputOf)
{
    const char* path = std::getenv ("VEXOLUND_FUZZ_WRITE_LIMIT_INPUTS");
    if (path == nullptr)
        return;

    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (path));
    folder.deleteRecursively();
    folder.createDirectory();
    const auto write = [&] (const juce::String& name, const std::string& text)
    {
        const auto input = inputOf (text);
        require (folder.getChildFile (name).replaceWithData (input.getData(), input.getSize()),
                 "cannot write a limit input");
    };

    for (const auto& c : vexotest::limits::limitCases())
    {
        const auto taken = vexotest::limits::largestTakenCount (c);
        write (juce::String ("limit-") + c.name + "-largest-taken", c.document (taken));
        if (taken < c.countAtLimit)
            write (juce::String ("limit-") + c.name + "-at-limit-unsavable", c.atLimit());
        write (juce::String ("limit-") + c.name + "-over-limit", c.overLimit());
    }
    write ("limit-far-beyond-the-limits", vexotest::limits::farBeyondTheLimits());
    std::exit (0);
}

inline juce::MemoryBlock hostStateOf (VexolundAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

inline void setParameter (VexolundAudioProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}
} // namespace vexofuzz
