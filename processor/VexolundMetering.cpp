// The frame of processBlock around the bass engine: floating-point mode,
// the block's parameter values, the two capture rings and the published
// meter values.

#include "processor/VexolundAudioProcessor.h"

#include <cmath>

using namespace vexolund;

namespace
{
float levelDb (float v) noexcept
{
    if (v > 0.0f)
    {
        const float db = 20.0f * log10f (v);
        if (db > -100.0f)
            return db;
    }
    return -100.0f;
}
} // namespace

void VexolundSpectrumCapture::push (const juce::AudioBuffer<float>& buffer,
                                    juce::AbstractFifo& fifo,
                                    std::array<float, 65536>& storage) noexcept
{
    const int numChannels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();
    const int m = std::min (fifo.getFreeSpace(), numSamples);

    if (m < 1 || numChannels < 1)
        return;

    // The newest samples that fit; a ring with little room drops the earliest.
    const int first = numSamples - m;
    const float* left = buffer.getReadPointer (0, first);
    const float* right = buffer.getReadPointer (numChannels >= 2 ? 1 : 0, first);

    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    fifo.prepareToWrite (m, start1, size1, start2, size2);

    for (int i = 0; i < size1; ++i)
        storage[(size_t) (start1 + i)] = (left[i] + right[i]) * 0.5f;

    for (int i = 0; i < size2; ++i)
        storage[(size_t) (start2 + i)] = (left[size1 + i] + right[size1 + i]) * 0.5f;

    fifo.finishedWrite (size1 + size2);
}

void VexolundAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedNoDenormals noDenormals;

    std::array<float, numParameters> values {};
    for (size_t i = 0; i < numParameters; ++i)
        values[i] = parameterValues[i]->load (std::memory_order_relaxed);

    VexolundSpectrumCapture::push (buffer, inputFifo, inputCapture);

    const int numSamples = buffer.getNumSamples();
    lastEngineFrames = {};
    if (buffer.getNumChannels() > 0 && numSamples > 0)
        runEngine (buffer, values);

    VexolundSpectrumCapture::push (buffer, outputFifo, outputCapture);

    publishLevels (numSamples);
}

void VexolundAudioProcessor::publishLevels (int numSamples) noexcept
{
    const auto fs = static_cast<float> (getSampleRate());
    float smoothing = expf (-static_cast<float> (numSamples) / (0.16f * fs));

    // Only reachable with a rate of 0 or a nonsense rate: no time has passed
    // for an empty block, and anything else jumps straight to the new level.
    if (! std::isfinite (smoothing))
        smoothing = numSamples == 0 ? 1.0f : 0.0f;
    smoothing = std::clamp (smoothing, 0.0f, 1.0f);

    for (size_t ch = 0; ch < 2; ++ch)
    {
        const float inLevel = levelDb (inputRms[ch]);
        const float outLevel = levelDb (outputRms[ch]);
        inputRmsDb[ch] = (inputRmsDb[ch] - inLevel) * smoothing + inLevel;
        outputRmsDb[ch] = (outputRmsDb[ch] - outLevel) * smoothing + outLevel;
        inputPeakDb[ch] = levelDb (inputPeak[ch]);
        outputPeakDb[ch] = levelDb (outputPeak[ch]);
    }
}
