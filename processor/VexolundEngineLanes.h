#pragma once

// What the bass engine's two code paths share: the per-block constants, the
// state of both lanes while a block runs, the entry to the wide path, and the
// formulas of the chain.
//
// The per-frame path (VexolundBassEngine.cpp, SSE2, any x86-64) runs the
// whole chain frame by frame. The wide path (VexolundBassEngineWide.cpp,
// built for AVX2 and chosen at run time) splits the chain into passes over a
// chunk of frames. Both compute every value with the same IEEE operations in
// the same order, so they give the same bits.
//
// Each formula of the chain is written once, below, and both paths call it:
// the recurrences (tracking, phases, kill trench) on one frame of both lanes
// in an SSE register, the feed-forward formulas as templates over the
// register width, which the wide passes call on four frames at once.
//
// The wide file is compiled for a different instruction set, and a function
// shared by both would be linked from whichever copy the linker meets first.
// So only plain data crosses between the two files, and these functions live,
// like the shaping functions of VexolundSimd.h, in the instruction set's own
// namespace: each file compiles its own copy under its own name.

#include "processor/VexolundSimd.h"

#include <cstddef>
#include <iterator>
#include <type_traits>

namespace vexolund::engine
{
// SIMD registers by their width in bits. The structures that come in both
// widths are templates over the width, not over the register type: as a class
// template's argument, the register type would lose its may_alias attribute.
template <int bits>
struct RegisterOf;

template <>
struct RegisterOf<128>
{
    using Type = simd::Vec;
};

#if defined(__AVX2__)
template <>
struct RegisterOf<256>
{
    using Type = simd::Wide;
};
#endif

// The width in bits of register type V.
template <typename V>
constexpr int bitsOf = 8 * static_cast<int> (sizeof (V));

// The per-block constants of the chain, each in every element of a register:
// 128 bits for the per-frame path and the wide path's recurrences, 256 bits
// (from simd::widen) for the wide path's feed-forward passes. Plain data
// only: the two files hand it to each other.
template <int bits>
struct BlockValues
{
    using V = typename RegisterOf<bits>::Type;

    V gain, sub, subShape, body, bodyDrive, bite, biteDrive, driveGain, movement, subWobble, mix;
    V followMask, monoMask;
    V attack, release, confidenceDecay, glideStep, k, s, lowCoeff, lowIn, bassCoeff, bassIn;
    V b0, b1, b2, a1, a2;

    // Every member once, for the code that treats all of them alike (widening
    // to the other register width); the assertion below finds one left out.
    static constexpr V BlockValues::*members[] = {
        &BlockValues::gain,      &BlockValues::sub,       &BlockValues::subShape,  &BlockValues::body,
        &BlockValues::bodyDrive, &BlockValues::bite,      &BlockValues::biteDrive, &BlockValues::driveGain,
        &BlockValues::movement,  &BlockValues::subWobble, &BlockValues::mix,       &BlockValues::followMask,
        &BlockValues::monoMask,  &BlockValues::attack,    &BlockValues::release,   &BlockValues::confidenceDecay,
        &BlockValues::glideStep, &BlockValues::k,         &BlockValues::s,         &BlockValues::lowCoeff,
        &BlockValues::lowIn,     &BlockValues::bassCoeff, &BlockValues::bassIn,    &BlockValues::b0,
        &BlockValues::b1,        &BlockValues::b2,        &BlockValues::a1,        &BlockValues::a2
    };
};

static_assert (sizeof (BlockValues<128>) == std::size (BlockValues<128>::members) * sizeof (simd::Vec),
               "a member of BlockValues is missing from its list of members");

// The engine state of both lanes (elements 0 and 1) while a block runs, and
// the block's level accumulation.
struct LaneState
{
    simd::Vec low, bass, env, tracked, glide, confidence, previousLow, subPhase, movementPhase;
    simd::IVec samplesSinceCrossing;
    simd::Vec trenchA1, trenchA2, trenchB1, trenchB2;
    simd::Vec sumX2, sumY2, peakX, peakY;
};

// A block's channels: in1 may equal in0 (mono), and out1 is null when there
// is only one channel to write.
struct Channels
{
    const float* in0;
    const float* in1;
    float* out0;
    float* out1;
};

// True when this processor and the operating system run AVX2 code.
bool cpuRunsWideLanes() noexcept;

// Runs the chain over the first numFrames frames (a multiple of 4) with the
// wide passes, continuing from and updating state. Call only when
// cpuRunsWideLanes() is true.
void runWideLanes (const BlockValues<128>& values,
                   LaneState& state,
                   Channels channels,
                   int numFrames,
                   bool drive,
                   bool killTrench) noexcept;
} // namespace vexolund::engine

#define VEXOLUND_ALWAYS_INLINE inline __attribute__ ((always_inline))

namespace VEXOLUND_SIMD_NAMESPACE
{
using vexolund::engine::bitsOf;
using vexolund::engine::BlockValues;
using vexolund::engine::Channels;
using vexolund::engine::LaneState;

// The channels from a frame on.
VEXOLUND_ALWAYS_INLINE Channels fromFrame (Channels c, int frame) noexcept
{
    return { c.in0 + frame, c.in1 + frame, c.out0 + frame, c.out1 != nullptr ? c.out1 + frame : nullptr };
}

// Calls run<drive, killTrench>, the switches as std::bool_constant
// arguments, so that each combination runs code of its own.
template <typename Run>
VEXOLUND_ALWAYS_INLINE void withSwitches (bool drive, bool killTrench, Run&& run) noexcept
{
    if (drive)
    {
        if (killTrench)
            run (std::true_type {}, std::true_type {});
        else
            run (std::true_type {}, std::false_type {});
    }
    else
    {
        if (killTrench)
            run (std::false_type {}, std::true_type {});
        else
            run (std::false_type {}, std::false_type {});
    }
}

#if defined(__AVX2__)
// The block's constants in all eight elements.
inline BlockValues<256> widen (const BlockValues<128>& c) noexcept
{
    BlockValues<256> w;
    for (std::size_t i = 0; i < std::size (BlockValues<128>::members); ++i)
        w.*BlockValues<256>::members[i] = widen (c.*BlockValues<128>::members[i]);
    return w;
}
#endif

// One frame of both lanes from the sanitised input x: the two bands, the
// level envelope, the pitch tracker with its confidence, and the frequency
// glide.
VEXOLUND_ALWAYS_INLINE void trackFrame (LaneState& st, const BlockValues<128>& c, Vec x) noexcept
{
    const Vec zero = splat (0.0f);
    const IVec oneI = splatI (1);

    st.low = add (mul (c.lowCoeff, st.low), mul (c.lowIn, x));
    st.bass = add (mul (c.bassCoeff, st.bass), mul (c.bassIn, x));
    const Vec low = st.low;

    const Vec a = absV (low);
    st.env = add (a, mul (sub (st.env, a), select (cmple (st.env, a), c.attack, c.release)));

    // Pitch tracker. The counter wraps like a 32-bit register. Upward
    // crossings are rare, so the period's division and the range check run
    // only when a lane crosses.
    st.samplesSinceCrossing = addI (st.samplesSinceCrossing, oneI);
    const Vec crossing = andV (cmple (st.previousLow, zero), cmpgt (low, zero));
    Vec hit = zero;
    if ((_mm_movemask_ps (crossing) & 3) != 0)
    {
        const IVec period = selectI (cmpgtI (st.samplesSinceCrossing, oneI), st.samplesSinceCrossing, oneI);
        const Vec f = div (c.s, toFloat (period));
        hit = andV (crossing, andV (cmpge (f, splat (25.0f)), cmple (f, splat (220.0f))));
        st.tracked = select (hit, f, st.tracked);
        st.samplesSinceCrossing = andNotI (asInt (crossing), st.samplesSinceCrossing);
    }
    st.previousLow = low;
    st.confidence = select (hit, splat (1.0f), mul (st.confidence, c.confidenceDecay));

    // Frequency glide.
    const Vec following = andV (c.followMask, cmpge (st.confidence, splat (0.03f)));
    const Vec target = select (following, st.tracked, splat (55.0f));
    st.glide = add (st.glide, mul (sub (target, st.glide), c.glideStep));
}

// The chain from the tracker's results to the output before the kill trench,
// on any register width: the per-frame path takes one frame of both lanes at
// a time, the wide passes four.

// How far the level envelope opens the sub, the harmonics and the movement,
// from 0 to 1.
template <typename V>
VEXOLUND_ALWAYS_INLINE V envelopeAmount (V env) noexcept
{
    return clampV (mul (env, constant<V> (4.0f)), constant<V> (0.0f), constant<V> (1.0f));
}

// The movement LFO's phase increment, faster as the envelope opens.
template <typename V>
VEXOLUND_ALWAYS_INLINE V movementStep (const BlockValues<bitsOf<V>>& c, V e) noexcept
{
    return mul (c.k,
                add (constant<V> (0.35f), mul (c.movement, add (constant<V> (1.25f), mul (constant<V> (3.25f), e)))));
}

// The sub's phase increment before the LFO's wobble: the glide's frequency,
// an octave down when following the pitch, halved at most twice while above
// the sub's range and clamped to 28 to 55 Hz, times k.
template <typename V>
VEXOLUND_ALWAYS_INLINE V subRate (const BlockValues<bitsOf<V>>& c, V glide) noexcept
{
    const V f0 = select (c.followMask, mul (constant<V> (0.5f), glide), glide);
    const V subHz = clampV (halveAboveLimitV (halveAboveLimitV (f0)), constant<V> (28.0f), constant<V> (55.0f));
    return mul (subHz, c.k);
}

// One frame of both lanes: advances the movement LFO's phase and the sub's,
// whose increment the LFO's value moves. Returns the LFO's value.
VEXOLUND_ALWAYS_INLINE Vec advancePhases (LaneState& st, const BlockValues<128>& c, Vec step, Vec rate) noexcept
{
    st.movementPhase = wrapPhaseV (add (st.movementPhase, step));
    const Vec lfo = fastSineV (st.movementPhase);
    st.subPhase = wrapPhaseV (add (st.subPhase, mul (rate, add (splat (1.0f), mul (c.subWobble, lfo)))));
    return lfo;
}

// The wet signal: the sub, and the body and bite harmonics swelled by the
// movement, over the input.
template <typename V>
VEXOLUND_ALWAYS_INLINE V
    wetSignal (const BlockValues<bitsOf<V>>& c, V x, V low, V bass, V e, V lfo, V subPhase) noexcept
{
    const V subSignal = mul (mul (mul (fastSineV (subPhase), e), c.sub), c.subShape);

    const V bodySignal = mul (mul (sub (saturateV (mul (c.bodyDrive, bass)), bass), c.body),
                              add (constant<V> (0.34f), mul (constant<V> (0.26f), e)));
    const V u = add (sub (bass, low), mul (constant<V> (0.22f), bass));
    const V biteSignal = mul (mul (mul (sub (saturateV (mul (c.biteDrive, u)), u), constant<V> (0.3f)), c.bite),
                              add (constant<V> (1.0f), e));

    const V m = add (
        constant<V> (1.0f),
        mul (c.movement, add (mul (constant<V> (0.2f), sub (e, constant<V> (0.45f))), mul (constant<V> (0.24f), lfo))));

    // Mono lows: the low band of both lanes, summed in either order (the sum
    // is the same), replaces each lane's own.
    const V lowMean = mul (constant<V> (0.5f), add (low, swapLanes (low)));
    const V xWet = select (c.monoMask, add (sub (x, low), lowMean), x);

    return add (mul (m, add (bodySignal, biteSignal)), add (subSignal, xWet));
}

// Drive (when on) and the mix of the wet signal with the input, at the
// output gain: the output before the kill trench and the clamp.
template <bool drive, typename V>
VEXOLUND_ALWAYS_INLINE V driveAndMix (const BlockValues<bitsOf<V>>& c, V x, V wet) noexcept
{
    if constexpr (drive)
        wet = saturateV (mul (c.driveGain, wet));
    return mul (add (x, mul (sub (wet, x), c.mix)), c.gain);
}

// One section of the kill trench (transposed direct form II).
VEXOLUND_ALWAYS_INLINE Vec tdf2 (const BlockValues<128>& c, Vec& s1, Vec& s2, Vec in) noexcept
{
    const Vec out = add (mul (c.b0, in), s1);
    s1 = add (sub (mul (c.b1, in), mul (c.a1, out)), s2);
    s2 = sub (mul (c.b2, in), mul (c.a2, out));
    return out;
}
} // namespace VEXOLUND_SIMD_NAMESPACE
