#pragma once

// Shared helpers for the test suites: signal generators, a processor fixture
// that renders blocks, and a scoped temporary HOME for anything touching files.

#include "processor/VexolundAudioProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <vector>

namespace vexotest
{
// Points HOME and XDG_CONFIG_HOME at a fresh temporary folder for the
// lifetime of the object, so nothing touches the real home folder.
class ScopedTempHome
{
public:
    ScopedTempHome()
    {
        folder = juce::File::createTempFile ("vexolund-home");
        folder.createDirectory();
        saveEnv ("HOME", oldHome, hadHome);
        saveEnv ("XDG_CONFIG_HOME", oldXdg, hadXdg);
        setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
        unsetenv ("XDG_CONFIG_HOME");
    }

    ~ScopedTempHome()
    {
        restoreEnv ("HOME", oldHome, hadHome);
        restoreEnv ("XDG_CONFIG_HOME", oldXdg, hadXdg);
        folder.deleteRecursively();
    }

    const juce::File& getFolder() const { return folder; }
    juce::File presetFolder() const { return folder.getChildFile (".config/Vexolund/Presets"); }

private:
    static void saveEnv (const char* name, std::string& value, bool& had)
    {
        const char* v = std::getenv (name);
        had = v != nullptr;
        value = had ? v : "";
    }

    static void restoreEnv (const char* name, const std::string& value, bool had)
    {
        if (had)
            setenv (name, value.c_str(), 1);
        else
            unsetenv (name);
    }

    juce::File folder;
    std::string oldHome, oldXdg;
    bool hadHome = false, hadXdg = false;
};

inline float sine (double frequency, double sampleRate, int index, float amplitude = 1.0f)
{
    return amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * frequency * index / sampleRate);
}

// Fills every channel of a buffer with gen(absoluteSampleIndex, channel).
inline void
    fill (juce::AudioBuffer<float>& buffer, long long startIndex, const std::function<float (long long, int)>& gen)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, gen (startIndex + i, ch));
}

inline bool allFiniteAndNormal (const juce::AudioBuffer<float>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const float v = buffer.getSample (ch, i);
            if (! std::isfinite (v) || std::fpclassify (v) == FP_SUBNORMAL)
                return false;
        }
    return true;
}

// How many frames of a block the wide path runs when a path is forced: with
// AVX2, all but the frames that do not fill a group of four.
inline int forcedWideFrames (const VexolundAudioProcessor& p, VexolundAudioProcessor::EnginePath forced, int numFrames)
{
    const bool wide = forced == VexolundAudioProcessor::EnginePath::wide && p.supportsWideEngine();
    return wide ? numFrames - numFrames % 4 : 0;
}

// Builds a processor (in a temporary HOME), prepares it and renders blocks
// of a generated signal.
class ProcessorHarness
{
public:
    explicit ProcessorHarness (double sampleRate = 48000.0, int blockSize = 512, int numChannels = 2)
        : rate (sampleRate), block (blockSize), channels (numChannels)
    {
        processor = std::make_unique<VexolundAudioProcessor>();
        processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor->prepareToPlay (sampleRate, blockSize);
    }

    void setParameter (const char* id, float value)
    {
        auto* p = processor->apvts.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    // Renders numSamples samples of gen in blocks; collects the output.
    std::vector<std::vector<float>> render (long long numSamples, const std::function<float (long long, int)>& gen)
    {
        std::vector<std::vector<float>> out ((size_t) channels);
        juce::AudioBuffer<float> buffer (channels, block);
        juce::MidiBuffer midi;

        for (long long done = 0; done < numSamples;)
        {
            const int n = (int) std::min<long long> (block, numSamples - done);
            buffer.setSize (channels, n, false, false, true);
            fill (buffer, position, gen);
            processor->processBlock (buffer, midi);
            for (int ch = 0; ch < channels; ++ch)
                out[(size_t) ch].insert (
                    out[(size_t) ch].end(), buffer.getReadPointer (ch), buffer.getReadPointer (ch) + n);
            position += n;
            done += n;
        }
        return out;
    }

    ScopedTempHome home;
    std::unique_ptr<VexolundAudioProcessor> processor;
    double rate;
    int block;
    int channels;
    long long position = 0;
};

inline double rms (const std::vector<float>& v, size_t start, size_t count)
{
    double sum = 0.0;
    for (size_t i = start; i < start + count; ++i)
        sum += (double) v[i] * v[i];
    return std::sqrt (sum / (double) count);
}
} // namespace vexotest
