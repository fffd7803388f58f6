/*
 * A scalar model of the processor's per-sample bass chain that works directly on the processor's
 * own state fields. Once per block, referenceEngine reads the parameter values and the sample
 * rate. Then, for each frame, it runs both lanes through sanitising, two one-pole low-passes, a
 * level envelope, a zero-crossing pitch tracker with glide, a sub oscillator with an LFO, body and
 * bite saturation, optional mono lows and drive, the dry/wet mix and gain, and the optional trench
 * biquads. Last, it stores the block's RMS and peaks. Because it updates the same fields as the
 * processor, a test can run it from any state the processor holds.
 */
#pragma once

// A plain scalar transcription of the bass engine's per-sample chain, one
// lane after the other. The product's engine computes both lanes together in
// SIMD registers; this is the oracle it must match bit for bit.

#include "processor/VexolundAudioProcessor.h"
#include "processor/VexolundDsp.h"

#include <array>
#include <cmath>

namespace vexotest
{
using namespace vexolund;

// Non-finite samples become 0, the rest is clamped to [-16, 16].
inline float sanitise (float v) noexcept
{
    // NaN and both infinities must be caught here, because the clamp below cannot catch NaN: every
    // comparison with NaN is false.
    if (! std::isfinite (v))
        return 0.0f;
    return v < -16.0f ? -16.0f : (v > 16.0f ? 16.0f : v);
}

// Pade approximant of tanh on [-5, 5].
inline float saturate (float v) noexcept
{
    // Clamped first; at ±5 the rational gives about ±1.00001, so the result stays near unit size
    // whatever the input.
    v = v < -5.0f ? -5.0f : (v > 5.0f ? 5.0f : v);
    const float u = v * v;
    return v * (135135.0f + u * (17325.0f + u * (378.0f + u)))
           / (135135.0f + u * (62370.0f + u * (3150.0f + 28.0f * u)));
}

// Parabolic sine with one correction step, for a phase in [0, 2pi).
inline float fastSine (float p) noexcept
{
    // Moves the phase into [-pi, pi), so the parabola is odd around zero.
    const float q = p >= pi ? p - twoPi : p;
    // At q = pi/2, z comes out at about 1, so the correction 0.225·(z·|z| − z) is about 0 and the
    // peak stays at 1.
    const float z = 1.2732395f * q - 0.40528473f * q * std::abs (q);
    return z + 0.225f * (z * std::abs (z) - z);
}

// Subtracts 2pi only once, so each phase increment must stay below 2pi.
inline float wrapPhase (float p) noexcept { return p >= twoPi ? p - twoPi : p; }

// One octave down while the frequency is above the sub's range.
inline float halveAboveLimit (float v) noexcept { return v >= 55.01f ? 0.5f * v : v; }

// One transposed direct form II biquad section, lane l.
template <typename Coefficients, typename State>
inline float tdf2 (const Coefficients& c, State& st, std::size_t l, float in) noexcept
{
    // Each lane keeps two state values, s1 and s2, which carry the weighted past inputs and
    // outputs.
    const float out = c.b0 * in + st.s1[l];
    st.s1[l] = c.b1 * in - c.a1 * out + st.s2[l];
    st.s2[l] = c.b2 * in - c.a2 * out;
    return out;
}

// Processes one block in place. It reads and writes the processor's filter, tracker and meter
// fields, so it continues from whatever state the processor holds.
inline void referenceEngine (VexolundAudioProcessor& self,
                             juce::AudioBuffer<float>& buffer,
                             const std::array<float, numParameters>& p)
{
    const int numSamples = buffer.getNumSamples();
    const int numChannels = buffer.getNumChannels();

    // Per-block values.
    const float outputDb = p[outputIndex];
    // Converts output dB to a linear gain: +12 dB gives about 3.98, and 0 dB gives 1.
    const float gain = outputDb > -100.0f ? powf (10.0f, outputDb * 0.05f) : 0.0f;
    const float sub = clamp01 (p[subIndex]);
    const float body = clamp01 (p[bodyIndex]);
    const float bite = clamp01 (p[biteIndex]);
    const float movement = clamp01 (p[movementIndex]);
    const float mix = clamp01 (p[mixIndex]);
    // A switch counts as on above 0.5.
    const bool monoLows = p[monoLowsIndex] > 0.5f;
    const bool follow = p[followIndex] > 0.5f;
    const bool drive = p[driveIndex] > 0.5f;
    const bool killTrench = p[killTrenchIndex] > 0.5f;

    const auto s = static_cast<float> (self.dspSampleRate);
    // One-pole smoothing coefficients from time constants of 8, 180, 450 and 35 ms; at 48 kHz,
    // attack is exp(−1/384) ≈ 0.9974.
    const float attack = expf (-1.0f / (0.008f * s));
    const float release = expf (-1.0f / (0.18f * s));
    const float confidenceDecay = expf (-1.0f / (0.45f * s));
    const float glideFactor = expf (-1.0f / (0.035f * s));
    const float glideStep = 1.0f - glideFactor;
    // The phase advance per sample for each hertz.
    const float k = twoPi / s;

    // The input weight of each one-pole low-pass, chosen so that a constant input settles at its
    // own value.
    const float lowIn = 1.0f - self.lowBandCoeff;
    const float bassIn = 1.0f - self.bassBandCoeff;
    const float subShape = 0.33f * sub + 0.13f;
    const float bodyDrive = 1.0f + 9.0f * body;
    const float biteDrive = 1.0f + 13.0f * bite;
    const float driveGain = 1.0f + 0.7f * (body + bite);
    const auto tc = self.trenchCoefficients;

    // The trench state is cleared only when the trench turns on, so the filter starts from zero
    // instead of from values left over from its last use.
    if (killTrench && ! self.trenchWasActive)
    {
        self.trenchStageA = {};
        self.trenchStageB = {};
    }

    const float* in0 = buffer.getReadPointer (0);
    // A mono block reads channel 0 for both lanes and writes only lane 0.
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
            // Two one-pole low-passes per lane; the low band and the bass band differ only in
            // their coefficients.
            self.lowBandState[l] = self.lowBandCoeff * self.lowBandState[l] + lowIn * x[l];
            low[l] = self.lowBandState[l];
            self.bassBandState[l] = self.bassBandCoeff * self.bassBandState[l] + bassIn * x[l];
            bass[l] = self.bassBandState[l];

            const float a = std::abs (low[l]);
            // Uses the attack coefficient while the level is at or above the envelope, and the
            // release coefficient while it is below.
            const float c = self.levelEnvelope[l] <= a ? attack : release;
            self.levelEnvelope[l] = a + (self.levelEnvelope[l] - a) * c;
            // Scaled by 4 and clamped, so an envelope of 0.25 or more gives e = 1.
            e[l] = clamp01 (self.levelEnvelope[l] * 4.0f);
        }

        for (size_t l = 0; l < 2; ++l)
        {
            // The counter wraps like a 32-bit register after 2^31 - 1 samples.
            self.samplesSinceCrossing[l] =
                static_cast<std::int32_t> (static_cast<std::uint32_t> (self.samplesSinceCrossing[l]) + 1u);
            bool hit = false;

            // An upward zero crossing of the low band ends one period.
            if (self.previousLow[l] <= 0.0f && low[l] > 0.0f)
            {
                const auto period = std::max (self.samplesSinceCrossing[l], (std::int32_t) 1);
                // For example, 480 samples at 48 kHz give 100 Hz; the period of at least 1 keeps
                // the division finite.
                const float f = s / static_cast<float> (period);

                // Only 25 to 220 Hz is taken as a pitch; the counter resets on every crossing
                // either way.
                if (f >= 25.0f && f <= 220.0f)
                {
                    self.trackedHz[l] = f;
                    hit = true;
                }

                self.samplesSinceCrossing[l] = 0;
            }

            self.previousLow[l] = low[l];
            // Confidence jumps to 1 on each accepted pitch and otherwise decays; starting from 1,
            // it falls below 0.03 after about 1.6 s, since ln(1/0.03) ≈ 3.5 time constants of 0.45
            // s.
            self.trackConfidence[l] = hit ? 1.0f : self.trackConfidence[l] * confidenceDecay;
        }

        const float lowMean = 0.5f * (low[0] + low[1]);
        float y[2];

        for (size_t l = 0; l < 2; ++l)
        {
            // Follows the tracked pitch while confidence is high enough, and otherwise glides back
            // toward 55 Hz.
            const float target = (follow && self.trackConfidence[l] >= 0.03f) ? self.trackedHz[l] : 55.0f;
            self.glideHz[l] = self.glideHz[l] + (target - self.glideHz[l]) * glideStep;
            const float f0 = follow ? 0.5f * self.glideHz[l] : self.glideHz[l];
            // With follow on, a tracked 220 Hz becomes 110, then 55; a tracked 40 Hz becomes 20
            // and is clamped up to 28.
            const float subHz = std::clamp (halveAboveLimit (halveAboveLimit (f0)), 28.0f, 55.0f);

            // The LFO rate in hertz is 0.35 at movement 0 and rises to 4.85 at movement 1 with e =
            // 1.
            self.movementPhase[l] = wrapPhase (self.movementPhase[l] + k * (0.35f + movement * (1.25f + 3.25f * e[l])));
            const float lfo = fastSine (self.movementPhase[l]);

            // At full movement, the LFO bends the sub's pitch by up to ±7.5%.
            self.subPhase[l] = wrapPhase (self.subPhase[l] + subHz * k * (1.0f + 0.075f * movement * lfo));
            const float subSignal = fastSine (self.subPhase[l]) * e[l] * sub * subShape;

            // The linear part is subtracted from the saturated signal, so only the added
            // distortion is mixed in.
            const float bodySignal = (saturate (bodyDrive * bass[l]) - bass[l]) * body * (0.34f + 0.26f * e[l]);

            const float u = (bass[l] - low[l]) + 0.22f * bass[l];
            const float biteSignal = (saturate (biteDrive * u) - u) * 0.3f * bite * (1.0f + e[l]);

            const float m = 1.0f + movement * (0.2f * (e[l] - 0.45f) + 0.24f * lfo);
            // With monoLows, each lane's low band is replaced by the mean of both lanes.
            const float xWet = monoLows ? (x[l] - low[l]) + lowMean : x[l];

            float wet = m * (bodySignal + biteSignal) + (subSignal + xWet);
            if (drive)
                wet = saturate (driveGain * wet);

            // A dry/wet crossfade by mix, followed by the output gain.
            float out = (x[l] + (wet - x[l]) * mix) * gain;

            if (killTrench)
            {
                out = tdf2 (tc, self.trenchStageA, l, out);
                out = tdf2 (tc, self.trenchStageB, l, out);
            }

            // Sanitised again, so every written sample is finite and within ±16.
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

    // Remembered for the next block's reset check.
    self.trenchWasActive = killTrench;

    const float invN = 1.0f / static_cast<float> (numSamples);
    for (size_t l = 0; l < 2; ++l)
    {
        // The block's RMS and peak of input and output, per lane.
        self.inputRms[l] = sqrtf (sumX2[l] * invN);
        self.outputRms[l] = sqrtf (sumY2[l] * invN);
        self.inputPeak[l] = peakX[l];
        self.outputPeak[l] = peakY[l];
    }
}

} // namespace vexotest
