// The bass engine: coefficients, reset and the per-sample chain that
// processBlock runs in place over the first two channels.
//
// Everything here is single precision and follows a fixed order of
// operations, so that the output is bit-for-bit reproducible. No allocation,
// no lock and no system call happens in this file's audio-thread code.

#include "processor/VexolundAudioProcessor.h"
#include "processor/VexolundDsp.h"

#include <cmath>

using namespace vexolund;

void VexolundAudioProcessor::prepareToPlay (double sampleRate, int)
{
    // A NaN rate fails the comparison and counts as 1, like any rate of 1 or less.
    const double r = sampleRate > 1.0 ? sampleRate : 1.0;
    dspSampleRate = r;

    const auto s = static_cast<float> (r);
    lowBandCoeff = expf (-565.4867f / s);
    bassBandCoeff = expf (-1633.6282f / s);

    // RBJ high-pass, f0 = 20 Hz, Q = 1/sqrt(2), from sine and cosine.
    const float w = 125.66371f / s;
    float sn = 0.0f, cs = 0.0f;
    sincosf (w, &sn, &cs);
    const float alpha = 1.4142135f * sn * 0.5f;
    const float a0 = 1.0f + alpha;
    trenchCoefficients.b0 = 0.5f * (1.0f + cs) / a0;
    trenchCoefficients.b1 = -(1.0f + cs) / a0;
    trenchCoefficients.b2 = trenchCoefficients.b0;
    trenchCoefficients.a1 = -2.0f * cs / a0;
    trenchCoefficients.a2 = (1.0f - alpha) / a0;

    resetEngineState();
}

void VexolundAudioProcessor::releaseResources() { resetEngineState(); }

void VexolundAudioProcessor::resetEngineState() noexcept
{
    for (size_t lane = 0; lane < 2; ++lane)
    {
        lowBandState[lane] = 0.0f;
        bassBandState[lane] = 0.0f;
        levelEnvelope[lane] = 0.0f;
        trackConfidence[lane] = 0.0f;
        previousLow[lane] = 0.0f;
        subPhase[lane] = 0.0f;
        movementPhase[lane] = 0.0f;
        trenchStageA.s1[lane] = trenchStageA.s2[lane] = 0.0f;
        trenchStageB.s1[lane] = trenchStageB.s2[lane] = 0.0f;
        trackedHz[lane] = 55.0f;
        glideHz[lane] = 55.0f;
        samplesSinceCrossing[lane] = 0;

        inputRms[lane] = outputRms[lane] = 0.0f;
        inputPeak[lane] = outputPeak[lane] = 0.0f;
    }

    trenchWasActive = false;
}

void VexolundAudioProcessor::runEngine (juce::AudioBuffer<float>& buffer,
                                        const std::array<float, numParameters>& p) noexcept
{
    const int numSamples = buffer.getNumSamples();
    const int numChannels = buffer.getNumChannels();

    // Per-block values.
    const float outputDb = p[outputIndex];
    const float gain = outputDb > -100.0f ? powf (10.0f, outputDb * 0.05f) : 0.0f;
    const float sub = clamp01 (p[subIndex]);
    const float body = clamp01 (p[bodyIndex]);
    const float bite = clamp01 (p[biteIndex]);
    const float movement = clamp01 (p[movementIndex]);
    const float mix = clamp01 (p[mixIndex]);
    const bool monoLows = p[monoLowsIndex] > 0.5f;
    const bool follow = p[followIndex] > 0.5f;
    const bool drive = p[driveIndex] > 0.5f;
    const bool killTrench = p[killTrenchIndex] > 0.5f;

    const auto s = static_cast<float> (dspSampleRate);
    const float attack = expf (-1.0f / (0.008f * s));
    const float release = expf (-1.0f / (0.18f * s));
    const float confidenceDecay = expf (-1.0f / (0.45f * s));
    const float glideFactor = expf (-1.0f / (0.035f * s));
    const float glideStep = 1.0f - glideFactor;
    const float k = twoPi / s;

    const float lowIn = 1.0f - lowBandCoeff;
    const float bassIn = 1.0f - bassBandCoeff;
    const float subShape = 0.33f * sub + 0.13f;
    const float bodyDrive = 1.0f + 9.0f * body;
    const float biteDrive = 1.0f + 13.0f * bite;
    const float driveGain = 1.0f + 0.7f * (body + bite);
    const auto tc = trenchCoefficients;

    if (killTrench && ! trenchWasActive)
    {
        trenchStageA = {};
        trenchStageB = {};
    }

    const float* in0 = buffer.getReadPointer (0);
    const float* in1 = buffer.getReadPointer (numChannels >= 2 ? 1 : 0);
    float* out0 = buffer.getWritePointer (0);
    float* out1 = numChannels >= 2 ? buffer.getWritePointer (1) : nullptr;

    std::array<float, 2> sumX2 {}, sumY2 {}, peakX {}, peakY {};

    for (int i = 0; i < numSamples; ++i)
    {
        // Both inputs are read before anything is written: in a mono block
        // lane 1 reads the same sample that lane 0 overwrites.
        const float x[2] = { sanitise (in0[i]), sanitise (in1[i]) };
        float low[2], bass[2], e[2];

        for (size_t l = 0; l < 2; ++l)
        {
            lowBandState[l] = lowBandCoeff * lowBandState[l] + lowIn * x[l];
            low[l] = lowBandState[l];
            bassBandState[l] = bassBandCoeff * bassBandState[l] + bassIn * x[l];
            bass[l] = bassBandState[l];

            const float a = std::abs (low[l]);
            const float c = levelEnvelope[l] <= a ? attack : release;
            levelEnvelope[l] = a + (levelEnvelope[l] - a) * c;
            e[l] = clamp01 (levelEnvelope[l] * 4.0f);
        }

        for (size_t l = 0; l < 2; ++l)
        {
            // The counter wraps like a 32-bit register after 2^31 - 1 samples.
            samplesSinceCrossing[l] = static_cast<std::int32_t> (static_cast<std::uint32_t> (samplesSinceCrossing[l]) + 1u);
            bool hit = false;

            if (previousLow[l] <= 0.0f && low[l] > 0.0f)
            {
                const auto period = std::max (samplesSinceCrossing[l], (std::int32_t) 1);
                const float f = s / static_cast<float> (period);

                if (f >= 25.0f && f <= 220.0f)
                {
                    trackedHz[l] = f;
                    hit = true;
                }

                samplesSinceCrossing[l] = 0;
            }

            previousLow[l] = low[l];
            trackConfidence[l] = hit ? 1.0f : trackConfidence[l] * confidenceDecay;
        }

        const float lowMean = 0.5f * (low[0] + low[1]);
        float y[2];

        for (size_t l = 0; l < 2; ++l)
        {
            const float target = (follow && trackConfidence[l] >= 0.03f) ? trackedHz[l] : 55.0f;
            glideHz[l] = glideHz[l] + (target - glideHz[l]) * glideStep;
            const float f0 = follow ? 0.5f * glideHz[l] : glideHz[l];
            const float subHz = std::clamp (halveAboveLimit (halveAboveLimit (f0)), 28.0f, 55.0f);

            movementPhase[l] = wrapPhase (movementPhase[l] + k * (0.35f + movement * (1.25f + 3.25f * e[l])));
            const float lfo = fastSine (movementPhase[l]);

            subPhase[l] = wrapPhase (subPhase[l] + subHz * k * (1.0f + 0.075f * movement * lfo));
            const float subSignal = fastSine (subPhase[l]) * e[l] * sub * subShape;

            const float bodySignal = (saturate (bodyDrive * bass[l]) - bass[l]) * body * (0.34f + 0.26f * e[l]);

            const float u = (bass[l] - low[l]) + 0.22f * bass[l];
            const float biteSignal = (saturate (biteDrive * u) - u) * 0.3f * bite * (1.0f + e[l]);

            const float m = 1.0f + movement * (0.2f * (e[l] - 0.45f) + 0.24f * lfo);
            const float xWet = monoLows ? (x[l] - low[l]) + lowMean : x[l];

            float wet = m * (bodySignal + biteSignal) + (subSignal + xWet);
            if (drive)
                wet = saturate (driveGain * wet);

            float out = (x[l] + (wet - x[l]) * mix) * gain;

            if (killTrench)
            {
                out = tdf2 (tc, trenchStageA, l, out);
                out = tdf2 (tc, trenchStageB, l, out);
            }

            y[l] = sanitise (out);
        }

        out0[i] = y[0];
        if (out1 != nullptr)
            out1[i] = y[1];

        for (size_t l = 0; l < 2; ++l)
        {
            sumX2[l] += x[l] * x[l];
            sumY2[l] += y[l] * y[l];
            peakX[l] = std::max (peakX[l], std::abs (x[l]));
            peakY[l] = std::max (peakY[l], std::abs (y[l]));
        }
    }

    trenchWasActive = killTrench;

    const float invN = 1.0f / static_cast<float> (numSamples);
    for (size_t l = 0; l < 2; ++l)
    {
        inputRms[l] = sqrtf (sumX2[l] * invN);
        outputRms[l] = sqrtf (sumY2[l] * invN);
        inputPeak[l] = peakX[l];
        outputPeak[l] = peakY[l];
    }
}
