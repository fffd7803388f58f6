// The bass engine: coefficients, reset and the chain that processBlock runs
// in place over the first two channels.
//
// Everything here is single precision and follows a fixed order of
// operations, so that the output is bit-for-bit reproducible. This file holds
// the per-frame path: the two lanes (left and right) run side by side in the
// first two elements of SSE registers, and every step is the same IEEE
// operation per lane as the scalar formula, so the result is identical to
// computing the lanes one by one. On processors with AVX2, blocks large enough
// for it run the same chain as passes over chunks of frames
// (VexolundBassEngineWide.cpp), and this path only the last frames of such a
// block that do not fill a group of four; both call the formulas of
// VexolundEngineLanes.h. No allocation, no lock and no system call happens in
// the audio-thread code.

#include "processor/VexolundAudioProcessor.h"
#include "processor/VexolundDsp.h"
#include "processor/VexolundEngineLanes.h"
#include "processor/VexolundSimd.h"

#include <cmath>
#include <limits>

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

    wideFromFrames = smallestWideBlock();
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

bool vexolund::engine::cpuRunsWideLanes() noexcept
{
    // Also checks that the operating system saves the AVX registers.
    return __builtin_cpu_supports ("avx2") != 0;
}

int VexolundAudioProcessor::smallestWideBlock() const noexcept
{
    static_assert (wideEngineMinimumFrames >= 4, "the wide passes take whole groups of four frames");
    constexpr int never = std::numeric_limits<int>::max();

    if (! wideEngineSupported)
        return never;

    switch (requestedEnginePath.load (std::memory_order_relaxed))
    {
        case EnginePath::automatic:
            return wideEngineMinimumFrames;
        case EnginePath::wide:
            return 4;
        case EnginePath::perFrame:
            break;
    }
    return never;
}

namespace
{
using namespace vexolund::simd;
using vexolund::engine::BlockValues;
using vexolund::engine::Channels;
using vexolund::engine::LaneState;

template <bool drive, bool killTrench>
void runLanes (const BlockValues<128>& values, LaneState& state, Channels io, int numSamples) noexcept
{
    // Local copies: SSE vectors may alias float, so working on the caller's
    // objects would force every state vector through memory after each
    // output store.
    const BlockValues<128> c = values;
    LaneState st = state;

    for (int i = 0; i < numSamples; ++i)
    {
        // Both inputs are read before anything is written: in a mono block
        // lane 1 reads the same sample that lane 0 overwrites.
        const Vec x = sanitiseV (pair (io.in0[i], io.in1[i]));

        trackFrame (st, c, x);
        const Vec e = envelopeAmount (st.env);
        const Vec lfo = advancePhases (st, c, movementStep (c, e), subRate (c, st.glide));
        Vec y = driveAndMix<drive> (c, x, wetSignal (c, x, st.low, st.bass, e, lfo, st.subPhase));

        if constexpr (killTrench)
        {
            y = tdf2 (c, st.trenchA1, st.trenchA2, y);
            y = tdf2 (c, st.trenchB1, st.trenchB2, y);
        }

        y = sanitiseV (y);

        io.out0[i] = lane0 (y);
        if (io.out1 != nullptr)
            io.out1[i] = lane1 (y);

        st.sumX2 = add (st.sumX2, mul (x, x));
        st.sumY2 = add (st.sumY2, mul (y, y));
        st.peakX = maxV (st.peakX, absV (x));
        st.peakY = maxV (st.peakY, absV (y));
    }

    state = st;
}
} // namespace

void VexolundAudioProcessor::runEngine (juce::AudioBuffer<float>& buffer,
                                        const std::array<float, numParameters>& p) noexcept
{
    const int numSamples = buffer.getNumSamples();
    const int numChannels = buffer.getNumChannels();

    // Per-block values.
    const float outputDb = p[outputIndex];
    const float sub = clamp01 (p[subIndex]);
    const float body = clamp01 (p[bodyIndex]);
    const float bite = clamp01 (p[biteIndex]);
    const float movement = clamp01 (p[movementIndex]);
    const bool drive = p[driveIndex] > 0.5f;
    const bool killTrench = p[killTrenchIndex] > 0.5f;
    const auto s = static_cast<float> (dspSampleRate);

    BlockValues<128> c;
    c.gain = splat (outputDb > -100.0f ? powf (10.0f, outputDb * 0.05f) : 0.0f);
    c.sub = splat (sub);
    c.subShape = splat (0.33f * sub + 0.13f);
    c.body = splat (body);
    c.bodyDrive = splat (1.0f + 9.0f * body);
    c.bite = splat (bite);
    c.biteDrive = splat (1.0f + 13.0f * bite);
    c.driveGain = splat (1.0f + 0.7f * (body + bite));
    c.movement = splat (movement);
    c.subWobble = splat (0.075f * movement);
    c.mix = splat (clamp01 (p[mixIndex]));
    c.followMask = maskIf (p[followIndex] > 0.5f);
    c.monoMask = maskIf (p[monoLowsIndex] > 0.5f);
    c.attack = splat (expf (-1.0f / (0.008f * s)));
    c.release = splat (expf (-1.0f / (0.18f * s)));
    c.confidenceDecay = splat (expf (-1.0f / (0.45f * s)));
    c.glideStep = splat (1.0f - expf (-1.0f / (0.035f * s)));
    c.k = splat (twoPi / s);
    c.s = splat (s);
    c.lowCoeff = splat (lowBandCoeff);
    c.lowIn = splat (1.0f - lowBandCoeff);
    c.bassCoeff = splat (bassBandCoeff);
    c.bassIn = splat (1.0f - bassBandCoeff);
    c.b0 = splat (trenchCoefficients.b0);
    c.b1 = splat (trenchCoefficients.b1);
    c.b2 = splat (trenchCoefficients.b2);
    c.a1 = splat (trenchCoefficients.a1);
    c.a2 = splat (trenchCoefficients.a2);

    if (killTrench && ! trenchWasActive)
    {
        trenchStageA = {};
        trenchStageB = {};
    }

    LaneState st;
    st.low = load (lowBandState);
    st.bass = load (bassBandState);
    st.env = load (levelEnvelope);
    st.tracked = load (trackedHz);
    st.glide = load (glideHz);
    st.confidence = load (trackConfidence);
    st.previousLow = load (previousLow);
    st.subPhase = load (subPhase);
    st.movementPhase = load (movementPhase);
    st.samplesSinceCrossing = loadI (samplesSinceCrossing);
    st.trenchA1 = load (trenchStageA.s1);
    st.trenchA2 = load (trenchStageA.s2);
    st.trenchB1 = load (trenchStageB.s1);
    st.trenchB2 = load (trenchStageB.s2);
    st.sumX2 = st.sumY2 = st.peakX = st.peakY = splat (0.0f);

    const Channels io { buffer.getReadPointer (0),
                        buffer.getReadPointer (numChannels >= 2 ? 1 : 0),
                        buffer.getWritePointer (0),
                        numChannels >= 2 ? buffer.getWritePointer (1) : nullptr };

    // The wide passes take whole groups of four frames; the rest of the
    // block continues from their state frame by frame.
    int done = 0;
    if (numSamples >= wideFromFrames)
    {
        done = numSamples - numSamples % 4;
        engine::runWideLanes (c, st, io, done, drive, killTrench);
    }

    const int rest = numSamples - done;
    withSwitches (
        drive,
        killTrench,
        [&] (auto withDrive, auto withTrench)
        { runLanes<decltype (withDrive)::value, decltype (withTrench)::value> (c, st, fromFrame (io, done), rest); });

    store (st.low, lowBandState);
    store (st.bass, bassBandState);
    store (st.env, levelEnvelope);
    store (st.tracked, trackedHz);
    store (st.glide, glideHz);
    store (st.confidence, trackConfidence);
    store (st.previousLow, previousLow);
    store (st.subPhase, subPhase);
    store (st.movementPhase, movementPhase);
    storeI (st.samplesSinceCrossing, samplesSinceCrossing);
    store (st.trenchA1, trenchStageA.s1);
    store (st.trenchA2, trenchStageA.s2);
    store (st.trenchB1, trenchStageB.s1);
    store (st.trenchB2, trenchStageB.s2);
    trenchWasActive = killTrench;
    lastEngineFrames = { done, rest };

    std::array<float, 2> sumX2 {}, sumY2 {};
    store (st.sumX2, sumX2);
    store (st.sumY2, sumY2);
    store (st.peakX, inputPeak);
    store (st.peakY, outputPeak);

    const float invN = 1.0f / static_cast<float> (numSamples);
    for (size_t l = 0; l < 2; ++l)
    {
        inputRms[l] = sqrtf (sumX2[l] * invN);
        outputRms[l] = sqrtf (sumY2[l] * invN);
    }
}
