#pragma once

// What the bass engine's two code paths share: the per-block constants, the
// state of both lanes while a block runs, and the entry to the wide path.
//
// The per-frame path (VexolundBassEngine.cpp, SSE2, any x86-64) runs the
// whole chain frame by frame. The wide path (VexolundBassEngineWide.cpp,
// built for AVX2 and chosen at run time) splits the chain into passes over a
// chunk of frames. Both compute every value with the same IEEE operations in
// the same order, so they give the same bits.
//
// The wide file is compiled for a different instruction set, and a function
// shared by both would be linked from whichever copy the linker meets first.
// So only plain data crosses between the two files, and the steps they take
// in the same way frame by frame (below) live, like the shaping functions of
// VexolundSimd.h, in the instruction set's own namespace: each file compiles
// its own copy under its own name.

#include "processor/VexolundSimd.h"

namespace vexolund::engine
{
// The per-block constants of the chain, broadcast to all elements.
struct BlockValues
{
    simd::Vec gain, sub, subShape, body, bodyDrive, bite, biteDrive, driveGain, movement, subWobble, mix;
    simd::Vec followMask, monoMask;
    simd::Vec attack, release, confidenceDecay, glideStep, k, s, lowCoeff, lowIn, bassCoeff, bassIn;
    simd::Vec b0, b1, b2, a1, a2;
};

// The engine state of both lanes (elements 0 and 1) while a block runs, and
// the block's level accumulation.
struct LaneState
{
    simd::Vec low, bass, env, tracked, glide, confidence, previousLow, subPhase, movementPhase;
    simd::IVec samplesSinceCrossing;
    simd::Vec trenchA1, trenchA2, trenchB1, trenchB2;
    simd::Vec sumX2, sumY2, peakX, peakY;
};

// True when this processor and the operating system run AVX2 code.
bool cpuRunsWideLanes() noexcept;

// Runs the chain over the first numFrames frames (a multiple of 4) with the
// wide passes, continuing from and updating state. The channel pointers are
// as in the per-frame path: in1 may equal in0 (mono) and out1 may be null.
// Call only when cpuRunsWideLanes() is true.
void runWideLanes (const BlockValues& values,
                   LaneState& state,
                   const float* in0,
                   const float* in1,
                   float* out0,
                   float* out1,
                   int numFrames,
                   bool drive,
                   bool killTrench) noexcept;
} // namespace vexolund::engine

#define VEXOLUND_ALWAYS_INLINE inline __attribute__ ((always_inline))

namespace VEXOLUND_SIMD_NAMESPACE
{
// One frame of both lanes from the sanitised input x: the two bands, the
// level envelope, the pitch tracker with its confidence, and the frequency
// glide.
VEXOLUND_ALWAYS_INLINE void
    trackFrame (vexolund::engine::LaneState& st, const vexolund::engine::BlockValues& c, Vec x) noexcept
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

// One section of the kill trench (transposed direct form II).
VEXOLUND_ALWAYS_INLINE Vec tdf2 (const vexolund::engine::BlockValues& c, Vec& s1, Vec& s2, Vec in) noexcept
{
    const Vec out = add (mul (c.b0, in), s1);
    s1 = add (sub (mul (c.b1, in), mul (c.a1, out)), s2);
    s2 = sub (mul (c.b2, in), mul (c.a2, out));
    return out;
}
} // namespace VEXOLUND_SIMD_NAMESPACE
