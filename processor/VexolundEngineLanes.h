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
// Only plain data crosses between the two files: the wide file is compiled
// for a different instruction set, and a function shared by both would be
// linked from whichever copy the linker meets first.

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
