// The bass engine's wide path, for processors with AVX2: the chain of the
// per-frame path (VexolundBassEngine.cpp) split into passes over a chunk of
// frames. This file alone is compiled for AVX2; the processor chooses it at
// run time.
//
// Why passes. Frame by frame, the chain is one long path of dependent
// instructions per frame; no single recurrence in it is long, but the
// processor cannot overlap one frame's chain with the next one's. So the
// chain is cut into two kinds of pass over a chunk of frames:
// - Recurrences, which carry state from frame to frame (the two bands, the
//   level envelope, the pitch tracker with its confidence and glide, the two
//   phases, the kill-trench sections and the level sums). They run frame by
//   frame in short loops, both lanes in the first two elements of an SSE
//   register, as in the per-frame path.
// - Feed-forward passes, which use only values that earlier passes stored
//   for the same frame (the sine shapes, the saturators with their divisions,
//   the mix, the output clamp). They take four frames of both lanes at once
//   in 256-bit registers.
//
// Why the order of operations is fixed. The output must be bit for bit that
// of the per-frame path (and of a plain scalar transcription of the chain),
// for any input. Every value is therefore computed with the same IEEE
// operations, on the same operands, in the same order as there; the passes
// change only when a value is computed, never how. The sources are compiled
// with -ffp-contract=off (no fused multiply-add), no formula may be
// rearranged even where algebra says it is equal, and the sums of squares
// for the meters stay sequential in frame order. Maxima (the peaks) do not
// depend on order and are taken four frames at a time.
//
// Scratch: for each value handed from one pass to the next, one array per
// chunk in fixed-size storage on the stack, lanes interleaved: frame i, lane
// l at [2 i + l]. A 256-bit register so holds four frames of both lanes, and
// a recurrence reads or writes one frame of both lanes as one 64-bit pair.

#include "processor/VexolundEngineLanes.h"

#include <immintrin.h>

namespace vexolund::engine
{
namespace
{
    using namespace vexolund::simd;

    // Frames per chunk. Anything from 16 to 256 runs equally fast; 64 keeps the
    // scratch (ten arrays of 512 bytes) well inside the first-level cache.
    constexpr int chunkFrames = 64;

    struct alignas (32) Chunk
    {
        using Values = float[2 * chunkFrames];
        alignas (32) Values x; // sanitised input
        alignas (32) Values low; // the two bands
        alignas (32) Values bass;
        alignas (32) Values e; // envelope amount
        alignas (32) Values glide;
        alignas (32) Values movementPhase;
        alignas (32) Values lfo;
        alignas (32) Values subStep; // phase increment of the sub oscillator
        alignas (32) Values subPhase;
        alignas (32) Values y; // output, before the kill trench when it is on
    };

    // One frame of both lanes, as elements 0 and 1 of an SSE register.
    inline Vec loadPair (const float* p) noexcept
    {
        return _mm_castpd_ps (_mm_load_sd (reinterpret_cast<const double*> (p)));
    }
    inline void storePair (float* p, Vec v) noexcept { _mm_storel_pi (reinterpret_cast<__m64*> (p), v); }

    // Four frames of both lanes.
    inline Wide loadFour (const float* p) noexcept { return _mm256_load_ps (p); }
    inline void storeFour (float* p, Wide v) noexcept { _mm256_store_ps (p, v); }

    // mask ? a : b for comparison masks; one instruction in the recurrences.
    inline Vec pick (Vec mask, Vec a, Vec b) noexcept { return _mm_blendv_ps (b, a, mask); }

    // The per-block constants of the feed-forward passes in all eight elements.
    struct WideValues
    {
        explicit WideValues (const BlockValues& c) noexcept
            : gain (widen (c.gain))
            , sub (widen (c.sub))
            , subShape (widen (c.subShape))
            , body (widen (c.body))
            , bodyDrive (widen (c.bodyDrive))
            , bite (widen (c.bite))
            , biteDrive (widen (c.biteDrive))
            , driveGain (widen (c.driveGain))
            , movement (widen (c.movement))
            , subWobble (widen (c.subWobble))
            , mix (widen (c.mix))
            , followMask (widen (c.followMask))
            , monoMask (widen (c.monoMask))
            , k (widen (c.k))
        {
        }

        Wide gain, sub, subShape, body, bodyDrive, bite, biteDrive, driveGain, movement, subWobble, mix;
        Wide followMask, monoMask, k;
    };

    //==============================================================================
    // Pass 1, feed-forward: the sanitised input of both lanes, interleaved, and
    // its peaks. All inputs of a chunk are read before any output of it is
    // written: in a mono block both lanes read channel 0, which lane 0 writes.
    void readInput (Chunk& ch, const float* in0, const float* in1, int frames, Wide& peakX) noexcept
    {
        for (int i = 0; i < frames; i += 4)
        {
            const __m128 left = _mm_loadu_ps (in0 + i), right = _mm_loadu_ps (in1 + i);
            const Wide raw = _mm256_set_m128 (_mm_unpackhi_ps (left, right), _mm_unpacklo_ps (left, right));
            const Wide x = sanitiseV (raw);
            storeFour (ch.x + 2 * i, x);
            peakX = maxV (peakX, absV (x));
        }
    }

    // Pass 2, recurrences: bands, envelope, pitch tracker, confidence, glide and
    // the movement LFO's phase, plus the input's sum of squares.
    void runTracking (Chunk& ch, const BlockValues& c, LaneState& st, int frames) noexcept
    {
        const Vec zero = splat (0.0f);
        const IVec oneI = splatI (1);

        for (int i = 0; i < frames; ++i)
        {
            const Vec x = loadPair (ch.x + 2 * i);

            st.low = add (mul (c.lowCoeff, st.low), mul (c.lowIn, x));
            st.bass = add (mul (c.bassCoeff, st.bass), mul (c.bassIn, x));
            const Vec low = st.low;

            const Vec a = absV (low);
            st.env = add (a, mul (sub (st.env, a), pick (cmple (st.env, a), c.attack, c.release)));
            const Vec e = clampV (mul (st.env, splat (4.0f)), zero, splat (1.0f));

            // Pitch tracker. The counter wraps like a 32-bit register.
            st.samplesSinceCrossing = addI (st.samplesSinceCrossing, oneI);
            const Vec crossing = andV (cmple (st.previousLow, zero), cmpgt (low, zero));
            const IVec period = selectI (cmpgtI (st.samplesSinceCrossing, oneI), st.samplesSinceCrossing, oneI);
            const Vec f = div (c.s, toFloat (period));
            const Vec hit = andV (crossing, andV (cmpge (f, splat (25.0f)), cmple (f, splat (220.0f))));
            st.tracked = pick (hit, f, st.tracked);
            st.samplesSinceCrossing = andNotI (asInt (crossing), st.samplesSinceCrossing);
            st.previousLow = low;
            st.confidence = pick (hit, splat (1.0f), mul (st.confidence, c.confidenceDecay));

            const Vec following = andV (c.followMask, cmpge (st.confidence, splat (0.03f)));
            const Vec target = pick (following, st.tracked, splat (55.0f));
            st.glide = add (st.glide, mul (sub (target, st.glide), c.glideStep));

            st.movementPhase = wrapPhaseV (
                add (st.movementPhase,
                     mul (c.k, add (splat (0.35f), mul (c.movement, add (splat (1.25f), mul (splat (3.25f), e)))))));

            st.sumX2 = add (st.sumX2, mul (x, x));

            storePair (ch.low + 2 * i, low);
            storePair (ch.bass + 2 * i, st.bass);
            storePair (ch.e + 2 * i, e);
            storePair (ch.glide + 2 * i, st.glide);
            storePair (ch.movementPhase + 2 * i, st.movementPhase);
        }
    }

    // Pass 3, feed-forward: the LFO and, from the glide, the sub's phase step.
    void computeSubStep (Chunk& ch, const WideValues& w, int frames) noexcept
    {
        for (int i = 0; i < 2 * frames; i += 8)
        {
            const Wide glide = loadFour (ch.glide + i);
            const Wide f0 = select (w.followMask, mul (constant<Wide> (0.5f), glide), glide);
            const Wide subHz =
                clampV (halveAboveLimitV (halveAboveLimitV (f0)), constant<Wide> (28.0f), constant<Wide> (55.0f));

            const Wide lfo = fastSineV (loadFour (ch.movementPhase + i));
            storeFour (ch.lfo + i, lfo);
            storeFour (ch.subStep + i, mul (mul (subHz, w.k), add (constant<Wide> (1.0f), mul (w.subWobble, lfo))));
        }
    }

    // Pass 4, recurrence: the sub oscillator's phase.
    void advanceSubPhase (Chunk& ch, LaneState& st, int frames) noexcept
    {
        for (int i = 0; i < frames; ++i)
        {
            st.subPhase = wrapPhaseV (add (st.subPhase, loadPair (ch.subStep + 2 * i)));
            storePair (ch.subPhase + 2 * i, st.subPhase);
        }
    }

    // Writes four frames of both lanes to the channels and takes their peaks.
    inline void writeFour (Wide y, float* out0, float* out1, int i, Wide& peakY) noexcept
    {
        const __m128 first = _mm256_castps256_ps128 (y), second = _mm256_extractf128_ps (y, 1);
        _mm_storeu_ps (out0 + i, _mm_shuffle_ps (first, second, _MM_SHUFFLE (2, 0, 2, 0)));
        if (out1 != nullptr)
            _mm_storeu_ps (out1 + i, _mm_shuffle_ps (first, second, _MM_SHUFFLE (3, 1, 3, 1)));
        peakY = maxV (peakY, absV (y));
    }

    // Pass 5, feed-forward: sub, body and bite signals, movement factor, mono
    // lows, wet signal, drive, mix and gain. Without the kill trench the output
    // is final here: clamped, written and measured for its peak.
    template <bool drive, bool killTrench>
    void mixWet (Chunk& ch, const WideValues& w, float* out0, float* out1, int frames, Wide& peakY) noexcept
    {
        for (int i = 0; i < frames; i += 4)
        {
            const int j = 2 * i;
            const Wide x = loadFour (ch.x + j), low = loadFour (ch.low + j), bass = loadFour (ch.bass + j);
            const Wide e = loadFour (ch.e + j), lfo = loadFour (ch.lfo + j);

            const Wide subSignal = mul (mul (mul (fastSineV (loadFour (ch.subPhase + j)), e), w.sub), w.subShape);

            const Wide bodySignal = mul (mul (sub (saturateV (mul (w.bodyDrive, bass)), bass), w.body),
                                         add (constant<Wide> (0.34f), mul (constant<Wide> (0.26f), e)));
            const Wide u = add (sub (bass, low), mul (constant<Wide> (0.22f), bass));
            const Wide biteSignal =
                mul (mul (mul (sub (saturateV (mul (w.biteDrive, u)), u), constant<Wide> (0.3f)), w.bite),
                     add (constant<Wide> (1.0f), e));

            const Wide m = add (constant<Wide> (1.0f),
                                mul (w.movement,
                                     add (mul (constant<Wide> (0.2f), sub (e, constant<Wide> (0.45f))),
                                          mul (constant<Wide> (0.24f), lfo))));

            const Wide lowMean = mul (constant<Wide> (0.5f), add (low, swapLanes (low)));
            const Wide xWet = select (w.monoMask, add (sub (x, low), lowMean), x);

            Wide wet = add (mul (m, add (bodySignal, biteSignal)), add (subSignal, xWet));
            if constexpr (drive)
                wet = saturateV (mul (w.driveGain, wet));

            const Wide y = mul (add (x, mul (sub (wet, x), w.mix)), w.gain);

            if constexpr (killTrench)
            {
                storeFour (ch.y + j, y);
            }
            else
            {
                const Wide clamped = sanitiseV (y);
                storeFour (ch.y + j, clamped);
                writeFour (clamped, out0, out1, i, peakY);
            }
        }
    }

    inline Vec tdf2 (const BlockValues& c, Vec& s1, Vec& s2, Vec in) noexcept
    {
        const Vec out = add (mul (c.b0, in), s1);
        s1 = add (sub (mul (c.b1, in), mul (c.a1, out)), s2);
        s2 = sub (mul (c.b2, in), mul (c.a2, out));
        return out;
    }

    // Pass 6 with the kill trench, recurrence: both sections, the output clamp
    // and the output's sum of squares.
    void runTrench (Chunk& ch, const BlockValues& c, LaneState& st, int frames) noexcept
    {
        for (int i = 0; i < frames; ++i)
        {
            Vec y = loadPair (ch.y + 2 * i);
            y = tdf2 (c, st.trenchA1, st.trenchA2, y);
            y = tdf2 (c, st.trenchB1, st.trenchB2, y);
            y = sanitiseV (y);
            st.sumY2 = add (st.sumY2, mul (y, y));
            storePair (ch.y + 2 * i, y);
        }
    }

    // Pass 6 without the kill trench, recurrence: the output's sum of squares.
    void sumOutputSquares (const Chunk& ch, LaneState& st, int frames) noexcept
    {
        for (int i = 0; i < frames; ++i)
        {
            const Vec y = loadPair (ch.y + 2 * i);
            st.sumY2 = add (st.sumY2, mul (y, y));
        }
    }

    // Largest of the four frames' elements for each lane, into elements 0 and 1.
    inline Vec lanePeaks (Wide v) noexcept
    {
        const __m128 half = _mm_max_ps (_mm256_castps256_ps128 (v), _mm256_extractf128_ps (v, 1));
        return _mm_max_ps (half, _mm_movehl_ps (half, half));
    }

    template <bool drive, bool killTrench>
    void runPasses (const BlockValues& values,
                    LaneState& state,
                    const float* in0,
                    const float* in1,
                    float* out0,
                    float* out1,
                    int numFrames) noexcept
    {
        // Local copies, as in the per-frame path: vector types may alias float,
        // so state held in the caller's objects would go through memory after
        // every scratch store.
        const BlockValues c = values;
        LaneState st = state;
        const WideValues w (c);
        Chunk ch;

        // Sanitised values are never NaN and their magnitudes are never -0, so
        // the peaks' maxima may be taken in any order.
        Wide peakX = _mm256_setzero_ps(), peakY = _mm256_setzero_ps();

        for (int start = 0; start < numFrames; start += chunkFrames)
        {
            const int frames = numFrames - start < chunkFrames ? numFrames - start : chunkFrames;
            float* chunkOut1 = out1 != nullptr ? out1 + start : nullptr;

            readInput (ch, in0 + start, in1 + start, frames, peakX);
            runTracking (ch, c, st, frames);
            computeSubStep (ch, w, frames);
            advanceSubPhase (ch, st, frames);
            mixWet<drive, killTrench> (ch, w, out0 + start, chunkOut1, frames, peakY);

            if constexpr (killTrench)
            {
                runTrench (ch, c, st, frames);
                for (int i = 0; i < frames; i += 4)
                    writeFour (loadFour (ch.y + 2 * i), out0 + start, chunkOut1, i, peakY);
            }
            else
            {
                sumOutputSquares (ch, st, frames);
            }
        }

        st.peakX = _mm_max_ps (st.peakX, lanePeaks (peakX));
        st.peakY = _mm_max_ps (st.peakY, lanePeaks (peakY));
        state = st;
    }
} // namespace

void runWideLanes (const BlockValues& values,
                   LaneState& state,
                   const float* in0,
                   const float* in1,
                   float* out0,
                   float* out1,
                   int numFrames,
                   bool drive,
                   bool killTrench) noexcept
{
    if (drive)
    {
        if (killTrench)
            runPasses<true, true> (values, state, in0, in1, out0, out1, numFrames);
        else
            runPasses<true, false> (values, state, in0, in1, out0, out1, numFrames);
    }
    else
    {
        if (killTrench)
            runPasses<false, true> (values, state, in0, in1, out0, out1, numFrames);
        else
            runPasses<false, false> (values, state, in0, in1, out0, out1, numFrames);
    }
}
} // namespace vexolund::engine
