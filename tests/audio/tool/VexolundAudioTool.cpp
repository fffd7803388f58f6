// Helper for the end-to-end audio tests that run the real application on
// ALSA file devices. One executable, four commands:
//
//   generate <in.raw> <rate>
//       writes the test signal (stereo float32 little-endian, interleaved):
//       silence, a 100 Hz sine of amplitude 0.5, a burst of NaN, infinite
//       and out-of-range samples, then silence.
//   state [id=value ...]
//       prints the host state of a processor with those parameter values,
//       Base64-encoded the way the standalone wrapper stores "filterState".
//   pace <bytes-per-second> <out.raw>
//       copies standard input to the file no faster than the given rate;
//       ALSA's null device has no clock, so this paces the app to real time.
//   check <out.raw>
//       checks that every recorded sample is finite and within +-16, and
//       that some of them are not silent.
//   compare <in.raw> <out.raw> <rate> [--state <base64>]
//       renders the input offline through VexolundAudioProcessor (with the
//       given host state, if any), aligns the app's recording to it and
//       checks both agree sample for sample. Exit status 0 when they do.

#include "processor/VexolundAudioProcessor.h"
#include "support/TestHelpers.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
constexpr int numChannels = 2;
constexpr int blockSize = 512;

// Segment lengths of the test signal, in seconds. The lead-in covers the
// time the app reads input before its processor is attached.
constexpr double leadInSeconds = 1.5;
constexpr double sineSeconds = 2.5;
constexpr double burstSeconds = 0.1;
constexpr double tailSeconds = 2.0;
constexpr double sineHz = 100.0;
constexpr float sineAmplitude = 0.5f;

struct Layout
{
    long long sineStart, burstStart, tailStart, total;
};

Layout layoutFor (double rate)
{
    Layout l {};
    l.sineStart = (long long) std::llround (leadInSeconds * rate);
    l.burstStart = l.sineStart + (long long) std::llround (sineSeconds * rate);
    l.tailStart = l.burstStart + (long long) std::llround (burstSeconds * rate);
    const auto end = l.tailStart + (long long) std::llround (tailSeconds * rate);
    // Whole device blocks: once the file is exhausted ALSA's file plugin keeps
    // handing out its last block again, which must then be a block of silence.
    l.total = (end + blockSize - 1) / blockSize * blockSize;
    return l;
}

// Frames of interleaved stereo samples.
using Frames = std::vector<float>;

float burstSample (long long i, int ch, double rate)
{
    // Everything the engine must sanitise: NaN, both infinities, values far
    // beyond the clamp, and loud in-range content in between.
    static const float specials[] = { std::numeric_limits<float>::quiet_NaN(),
                                      std::numeric_limits<float>::infinity(),
                                      -std::numeric_limits<float>::infinity(),
                                      20.0f,
                                      -1.0e30f,
                                      16.5f,
                                      std::numeric_limits<float>::max(),
                                      -std::numeric_limits<float>::denorm_min() };
    if (i % 7 == 0)
        return specials[(size_t) ((i / 7 + ch) % (long long) std::size (specials))];
    return 3.0f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 60.0 * (double) i / rate + ch);
}

Frames generateSignal (double rate)
{
    const auto l = layoutFor (rate);
    Frames f ((size_t) (l.total * numChannels), 0.0f);
    for (long long i = l.sineStart; i < l.burstStart; ++i)
        for (int ch = 0; ch < numChannels; ++ch)
            f[(size_t) (i * numChannels + ch)] = vexotest::sine (sineHz, rate, (int) (i - l.sineStart), sineAmplitude);
    for (long long i = l.burstStart; i < l.tailStart; ++i)
        for (int ch = 0; ch < numChannels; ++ch)
            f[(size_t) (i * numChannels + ch)] = burstSample (i - l.burstStart, ch, rate);
    return f;
}

std::optional<Frames> readFrames (const std::string& path)
{
    std::ifstream in (path, std::ios::binary);
    if (! in)
        return std::nullopt;
    std::vector<char> bytes ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
    const size_t frameBytes = sizeof (float) * numChannels;
    Frames f (bytes.size() / frameBytes * numChannels);
    std::memcpy (f.data(), bytes.data(), f.size() * sizeof (float));
    return f;
}

bool writeFrames (const std::string& path, const Frames& f)
{
    std::ofstream out (path, std::ios::binary | std::ios::trunc);
    out.write (reinterpret_cast<const char*> (f.data()), (std::streamsize) (f.size() * sizeof (float)));
    return (bool) out;
}

long long numFrames (const Frames& f) { return (long long) f.size() / numChannels; }

//==============================================================================
// Renders input frames [start, start + count) through a fresh processor,
// prepared as the app's player prepares it; frames past the end of the input
// count as silence, as the app hears them once the file is exhausted.
class OfflineRenderer
{
public:
    OfflineRenderer (double sampleRate, const juce::MemoryBlock& state) : rate (sampleRate), hostState (state) {}

    Frames render (const Frames& input, long long start, long long count) const
    {
        VexolundAudioProcessor processor;
        processor.setRateAndBufferSizeDetails (rate, blockSize);
        if (hostState.getSize() > 0)
            processor.setStateInformation (hostState.getData(), (int) hostState.getSize());
        processor.prepareToPlay (rate, blockSize);

        Frames out ((size_t) (count * numChannels), 0.0f);
        juce::AudioBuffer<float> buffer (numChannels, blockSize);
        juce::MidiBuffer midi;
        const auto available = numFrames (input);

        for (long long done = 0; done < count;)
        {
            const int n = (int) std::min<long long> (blockSize, count - done);
            buffer.setSize (numChannels, n, false, false, true);
            for (int ch = 0; ch < numChannels; ++ch)
                for (int i = 0; i < n; ++i)
                {
                    const auto frame = start + done + i;
                    buffer.setSample (ch, i, frame < available ? input[(size_t) (frame * numChannels + ch)] : 0.0f);
                }
            processor.processBlock (buffer, midi);
            for (int ch = 0; ch < numChannels; ++ch)
                for (int i = 0; i < n; ++i)
                    out[(size_t) ((done + i) * numChannels + ch)] = buffer.getSample (ch, i);
            done += n;
        }
        return out;
    }

private:
    double rate;
    juce::MemoryBlock hostState;
};

struct Difference
{
    long long compared = 0, mismatched = 0, firstMismatch = -1;
    double largest = 0.0;
};

// Compares recorded frames [recStart, recStart + count) with reference frames
// [0, count). Sample bits are compared: the app and this renderer run the same
// object code on the same float32 samples, so any difference is a fault.
Difference compareFrames (const Frames& recorded, long long recStart, const Frames& reference, long long count)
{
    Difference d;
    for (long long i = 0; i < count; ++i)
        for (int ch = 0; ch < numChannels; ++ch)
        {
            const float r = recorded[(size_t) ((recStart + i) * numChannels + ch)];
            const float e = reference[(size_t) (i * numChannels + ch)];
            ++d.compared;
            if (std::memcmp (&r, &e, sizeof (float)) != 0)
            {
                ++d.mismatched;
                if (d.firstMismatch < 0)
                    d.firstMismatch = recStart + i;
            }
            const double diff = std::abs ((double) r - (double) e);
            if (std::isfinite (diff))
                d.largest = std::max (d.largest, diff);
            else
                d.largest = std::numeric_limits<double>::infinity();
        }
    return d;
}

long long firstNonZeroFrame (const Frames& f, long long from = 0)
{
    for (long long i = from; i < numFrames (f); ++i)
        for (int ch = 0; ch < numChannels; ++ch)
            if (f[(size_t) (i * numChannels + ch)] != 0.0f)
                return i;
    return -1;
}

// Amplitude of one frequency in channel 0 of frames [start, start + count).
double toneAmplitude (const Frames& f, long long start, long long count, double hz, double rate)
{
    double re = 0.0, im = 0.0;
    for (long long i = 0; i < count; ++i)
    {
        const double phase = 2.0 * juce::MathConstants<double>::pi * hz * (double) i / rate;
        const double v = f[(size_t) ((start + i) * numChannels)];
        re += v * std::cos (phase);
        im += v * std::sin (phase);
    }
    return 2.0 * std::sqrt (re * re + im * im) / (double) count;
}

double peak (const Frames& f, long long start, long long end)
{
    double p = 0.0;
    for (long long i = std::max (0LL, start) * numChannels; i < std::min (end, numFrames (f)) * numChannels; ++i)
        p = std::max (p, (double) std::abs (f[(size_t) i]));
    return p;
}

double toDb (double v) { return v > 0.0 ? 20.0 * std::log10 (v) : -std::numeric_limits<double>::infinity(); }

//==============================================================================
int generate (const std::string& path, double rate)
{
    if (! writeFrames (path, generateSignal (rate)))
    {
        std::cerr << "cannot write " << path << "\n";
        return 2;
    }
    return 0;
}

int makeState (int argc, char** argv)
{
    vexotest::ScopedTempHome home;
    VexolundAudioProcessor processor;
    for (int i = 0; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        auto* parameter = processor.apvts.getParameter (arg.upToFirstOccurrenceOf ("=", false, false));
        if (parameter == nullptr || ! arg.containsChar ('='))
        {
            std::cerr << "not a parameter assignment: " << argv[i] << "\n";
            return 2;
        }
        const float value = arg.fromFirstOccurrenceOf ("=", false, false).getFloatValue();
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    std::cout << state.toBase64Encoding() << "\n";
    return 0;
}

int pace (double bytesPerSecond, const std::string& path)
{
    FILE* out = std::fopen (path.c_str(), "wb");
    if (out == nullptr || bytesPerSecond <= 0.0)
        return 2;

    // Small reads keep the writer's pipe full and the pace smooth.
    std::vector<char> chunk (4096);
    long long total = 0;
    const auto start = std::chrono::steady_clock::now();
    for (;;)
    {
        const auto n = ::read (STDIN_FILENO, chunk.data(), chunk.size());
        if (n <= 0)
            break;
        std::fwrite (chunk.data(), 1, (size_t) n, out);
        std::fflush (out);
        total += n;
        const auto due = start + std::chrono::duration<double> ((double) total / bytesPerSecond);
        std::this_thread::sleep_until (due);
    }
    std::fclose (out);
    return 0;
}

struct CompareOptions
{
    std::string inputPath, recordingPath, stateBase64;
    double rate = 48000.0;
};

int compare (const CompareOptions& options)
{
    vexotest::ScopedTempHome home;
    bool ok = true;
    auto fail = [&ok] (const std::string& what)
    {
        std::cout << "FAIL: " << what << "\n";
        ok = false;
    };

    const auto input = readFrames (options.inputPath);
    const auto recorded = readFrames (options.recordingPath);
    if (! input || ! recorded)
    {
        std::cout << "FAIL: cannot read " << (input ? options.recordingPath : options.inputPath) << "\n";
        return 1;
    }

    juce::MemoryBlock state;
    if (! options.stateBase64.empty() && ! state.fromBase64Encoding (options.stateBase64))
    {
        std::cout << "FAIL: the host state is not Base64 text\n";
        return 1;
    }

    const double rate = options.rate;
    const auto layout = layoutFor (rate);
    // When the app shuts down, its player lets go of the processor before
    // the device stops, so the last blocks it plays are exact silence where
    // the offline render still has the decaying tail. Those are not compared.
    auto recFrames = numFrames (*recorded);
    const auto allFrames = recFrames;
    while (recFrames > 0 && (*recorded)[(size_t) (recFrames * numChannels - 1)] == 0.0f
           && (*recorded)[(size_t) (recFrames * numChannels - 2)] == 0.0f)
        --recFrames;
    std::cout << "recorded " << allFrames << " frames (" << (double) allFrames / rate << " s), the last "
              << allFrames - recFrames << " of them silent after the processor was detached; input "
              << numFrames (*input) << " frames\n";

    // Whatever else happens, the app must never let out a non-finite or
    // out-of-range sample.
    long long bad = 0;
    for (float v : *recorded)
        if (! std::isfinite (v) || std::abs (v) > 16.0f)
            ++bad;
    if (bad > 0)
        fail (std::to_string (bad) + " recorded samples are not finite or beyond +-16");

    // The sine starts at sin(0) = 0: its first non-zero frame marks the onset
    // in the input, and the first non-zero recorded frame marks it in the app.
    const auto inputOnset = firstNonZeroFrame (*input);
    const auto recordedOnset = firstNonZeroFrame (*recorded);
    if (inputOnset < 0 || recordedOnset < 0)
    {
        fail ("no signal in the recording");
        return 1;
    }
    const auto delay = recordedOnset - inputOnset; // recording frame = input frame + delay
    std::cout << "recording lags the input by " << delay << " frames\n";
    if (delay < 0)
        fail ("the recording starts before its input");

    // The processor was attached (and prepared) at some device block during
    // the lead-in; its oscillators have been running since. Find that block:
    // the candidate whose render matches the first 0.25 s after the onset.
    const OfflineRenderer renderer (rate, state);
    const auto window = std::min<long long> ((long long) (0.25 * rate), recFrames - recordedOnset);
    long long attach = -1;
    Difference best;
    best.largest = std::numeric_limits<double>::infinity();
    for (long long candidate = inputOnset / blockSize * blockSize; candidate >= 0 && window > 0; candidate -= blockSize)
    {
        const auto lead = inputOnset - candidate;
        const auto reference = renderer.render (*input, candidate, lead + window);
        const Frames onsetPart (reference.begin() + lead * numChannels, reference.end());
        const auto d = compareFrames (*recorded, recordedOnset, onsetPart, window);
        if (d.mismatched < best.mismatched || attach < 0
            || (d.mismatched == best.mismatched && d.largest < best.largest))
        {
            best = d;
            attach = candidate;
        }
        if (d.mismatched == 0)
            break;
    }
    if (attach < 0 || best.mismatched > 0)
    {
        fail ("no attachment point of the processor reproduces the recording (best: " + std::to_string (best.mismatched)
              + " of " + std::to_string (best.compared) + " samples differ, largest " + std::to_string (best.largest)
              + "); was the processor attached after the lead-in?");
        return 1;
    }
    std::cout << "processor attached at input frame " << attach << " (" << (double) attach / rate
              << " s into the lead-in)\n";

    // The whole recording from the attachment on, against the reference.
    const auto recAttach = attach + delay;
    const auto count = recFrames - recAttach;
    if (recFrames < layout.total + delay)
        fail ("the recording ends before the input does");
    const auto reference = renderer.render (*input, attach, count);
    const auto d = compareFrames (*recorded, recAttach, reference, count);
    std::cout << "compared " << d.compared << " samples (" << count << " frames), " << d.mismatched
              << " differ, largest difference " << d.largest << "\n";
    if (d.mismatched > 0)
        fail ("the recording differs from the offline render from frame " + std::to_string (d.firstMismatch));

    // Before the sine everything is digital silence, in the app and offline.
    const auto leadPeak = peak (*recorded, 0, recordedOnset);
    std::cout << "lead-in: " << recordedOnset << " frames, peak " << leadPeak << "\n";
    if (recordedOnset < layout.sineStart / 2 || leadPeak != 0.0)
        fail ("the lead-in silence is not exactly silent");

    // The sub-octave of the 100 Hz sine, measured over its steady part.
    const auto steadyStart = layout.sineStart + (long long) (0.5 * rate) + delay;
    const auto steadyCount = layout.burstStart - layout.sineStart - (long long) (0.6 * rate);
    const double sub = toneAmplitude (*recorded, steadyStart, steadyCount, sineHz * 0.5, rate);
    const double fundamental = toneAmplitude (*recorded, steadyStart, steadyCount, sineHz, rate);
    const double inputSub = toneAmplitude (*input, steadyStart - delay, steadyCount, sineHz * 0.5, rate);
    std::cout << "steady sine: 50 Hz amplitude " << sub << " (input " << inputSub << "), 100 Hz amplitude "
              << fundamental << "\n";
    if (sub < 0.03 || sub < 20.0 * inputSub)
        fail ("no sub-octave at 50 Hz");

    // After the burst the input is silent again: the added bass decays with
    // the level follower's 180 ms release, by far more than 40 dB over the
    // input's final two seconds.
    const auto tail = layout.tailStart + delay;
    const auto quarter = (long long) (0.25 * rate);
    const double tailStartPeak = peak (*recorded, tail, tail + quarter);
    const double tailEndPeak = peak (*recorded, layout.total + delay - quarter, layout.total + delay);
    std::cout << "final silence: peak " << toDb (tailStartPeak) << " dBFS over its first 0.25 s, " << toDb (tailEndPeak)
              << " dBFS over its last 0.25 s\n";
    if (! (tailEndPeak * 100.0 < tailStartPeak))
        fail ("the output does not decay after the input falls silent");

    // With a restored host state, the recording must also show that the
    // restored values made a difference: defaults give other samples.
    if (state.getSize() > 0)
    {
        const OfflineRenderer defaults (rate, {});
        const auto withDefaults = defaults.render (*input, attach, count);
        const auto dd = compareFrames (*recorded, recAttach, withDefaults, count);
        std::cout << "against a render with default parameters: " << dd.mismatched << " of " << dd.compared
                  << " samples differ, largest difference " << dd.largest << "\n";
        if (dd.largest < 0.01)
            fail ("the restored parameters are indistinguishable from the defaults");
    }

    std::cout << (ok ? "PASS" : "FAILED") << "\n";
    return ok ? 0 : 1;
}

int check (const std::string& path)
{
    const auto recorded = readFrames (path);
    if (! recorded)
    {
        std::cout << "FAIL: cannot read " << path << "\n";
        return 1;
    }
    long long bad = 0, nonZero = 0;
    for (float v : *recorded)
    {
        if (! std::isfinite (v) || std::abs (v) > 16.0f)
            ++bad;
        if (v != 0.0f)
            ++nonZero;
    }
    std::cout << numFrames (*recorded) << " frames, " << nonZero << " samples not silent, " << bad
              << " not finite or beyond +-16\n";
    return bad == 0 && nonZero > 0 ? 0 : 1;
}

int usage()
{
    std::cerr << "usage: VexolundAudioTool generate <in.raw> <rate>\n"
                 "       VexolundAudioTool state [id=value ...]\n"
                 "       VexolundAudioTool pace <bytes-per-second> <out.raw>\n"
                 "       VexolundAudioTool check <out.raw>\n"
                 "       VexolundAudioTool compare <in.raw> <out.raw> <rate> [--state <base64>]\n";
    return 2;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
        return usage();
    const std::string command = argv[1];

    // Pacing runs inside ALSA's pipe while the app plays: keep it free of JUCE.
    if (command == "pace" && argc == 4)
        return pace (std::atof (argv[2]), argv[3]);
    if (command == "check" && argc == 3)
        return check (argv[2]);
    if (command == "generate" && argc == 4)
        return generate (argv[2], std::atof (argv[3]));

    juce::ScopedJuceInitialiser_GUI juce;
    if (command == "state")
        return makeState (argc - 2, argv + 2);
    if (command == "compare" && (argc == 5 || (argc == 7 && std::string (argv[5]) == "--state")))
    {
        CompareOptions options;
        options.inputPath = argv[2];
        options.recordingPath = argv[3];
        options.rate = std::atof (argv[4]);
        if (argc == 7)
            options.stateBase64 = argv[6];
        return compare (options);
    }
    return usage();
}
