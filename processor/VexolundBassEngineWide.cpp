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
// The passes of a chunk, in order (runPasses below):
//   readInput         sanitised input, its peaks                 feed-forward
//   track             bands, envelope, pitch tracker, glide,     recurrence
//                     the input's sum of squares
//   computeSteps      envelope amount, LFO step, sub frequency   feed-forward
//   advanceAndFinish  movement LFO, sub phase; and the previous  recurrence
//                     chunk's kill trench, output clamp and
//                     output sum of squares
//   writeOutput       the previous chunk's output (kill trench)  feed-forward
//   mixWet            sub, body, bite, mono lows, drive, mix,    feed-forward
//                     gain; without the kill trench also the
//                     output clamp and the writing
// Finishing a chunk only during the next one's phase loop lets the processor
// overlap two independent dependency chains there: the trench sections' is
// the longest of the engine.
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
    // scratch (eleven arrays of 512 bytes) well inside the first-level cache.
    constexpr int chunkFrames = 64;

    // Lives on the stack of runPasses (5.5 KB). With it, the wide path's
    // deepest stack use is about 10 KB in a Release build (-fstack-usage:
    // runPasses 7.3 KB, runEngine 2.4 KB, the rest a few hundred bytes). Each
    // frame more per chunk adds 88 bytes.
    struct Chunk
    {
        using Values = float[2 * chunkFrames];
        alignas (32) Values x; // sanitised input
        alignas (32) Values low;
        alignas (32) Values bass;
        alignas (32) Values env; // level envelope
        alignas (32) Values glide;
        alignas (32) Values e; // envelope amount, 0 to 1
        alignas (32) Values movementStep; // phase increment of the movement LFO
        alignas (32) Values subRate; // sub frequency times k
        alignas (32) Values lfo;
        alignas (32) Values subPhase;
        alignas (32) Values y; // output; before the kill trench and the clamp until the chunk is finished
    };

    // One frame of both lanes, as elements 0 and 1 of an SSE register.
    VEXOLUND_ALWAYS_INLINE Vec loadPair (const float* p) noexcept
    {
        return _mm_castpd_ps (_mm_load_sd (reinterpret_cast<const double*> (p)));
    }
    VEXOLUND_ALWAYS_INLINE void storePair (float* p, Vec v) noexcept
    {
        _mm_storel_pi (reinterpret_cast<__m64*> (p), v);
    }

    // Four frames of both lanes.
    VEXOLUND_ALWAYS_INLINE Wide loadFour (const float* p) noexcept { return _mm256_load_ps (p); }
    VEXOLUND_ALWAYS_INLINE void storeFour (float* p, Wide v) noexcept { _mm256_store_ps (p, v); }

    //==============================================================================
    // The passes. Each recurrence loop works on a local copy of the state
    // (passed by value, returned): the scratch stores go through vector types
    // that may alias anything, and state reached through a reference would be
    // written back to memory after every one of them.

    // Feed-forward: the sanitised input of both lanes, interleaved, and its
    // peaks. All inputs of a chunk are read before any output of it is written:
    // in a mono block both lanes read channel 0, which lane 0 writes.
    VEXOLUND_ALWAYS_INLINE void
        readInput (Chunk& ch, const float* in0, const float* in1, int frames, Wide& peakX) noexcept
    {
        for (int i = 0; i < frames; i += 4)
        {
            const __m128 left = _mm_loadu_ps (in0 + i), right = _mm_loadu_ps (in1 + i);
            const Wide x = sanitiseV (_mm256_set_m128 (_mm_unpackhi_ps (left, right), _mm_unpacklo_ps (left, right)));
            storeFour (ch.x + 2 * i, x);
            peakX = maxV (peakX, absV (x));
        }
    }

    // Recurrence, one frame: bands, envelope, pitch tracker, confidence and
    // glide, plus the input's sum of squares.
    VEXOLUND_ALWAYS_INLINE void trackChunkFrame (Chunk& ch, const BlockValues<128>& c, LaneState& st, int i) noexcept
    {
        const Vec x = loadPair (ch.x + 2 * i);
        trackFrame (st, c, x);
        st.sumX2 = add (st.sumX2, mul (x, x));

        storePair (ch.low + 2 * i, st.low);
        storePair (ch.bass + 2 * i, st.bass);
        storePair (ch.env + 2 * i, st.env);
        storePair (ch.glide + 2 * i, st.glide);
    }

    // Recurrence, one frame of the previous chunk: the kill-trench sections and
    // the output clamp when the trench is on, and the output's sum of squares.
    template <bool killTrench>
    VEXOLUND_ALWAYS_INLINE void finishFrame (Chunk& ch, const BlockValues<128>& c, LaneState& st, int i) noexcept
    {
        Vec y = loadPair (ch.y + 2 * i);
        if constexpr (killTrench)
        {
            y = tdf2 (c, st.trenchA1, st.trenchA2, y);
            y = tdf2 (c, st.trenchB1, st.trenchB2, y);
            y = sanitiseV (y);
            storePair (ch.y + 2 * i, y);
        }
        st.sumY2 = add (st.sumY2, mul (y, y));
    }

    // Recurrences over the chunk: bands, envelope, tracker and glide.
    LaneState track (Chunk& ch, const BlockValues<128>& values, LaneState st, int frames) noexcept
    {
        const BlockValues<128> c = values;
        for (int i = 0; i < frames; ++i)
            trackChunkFrame (ch, c, st, i);
        return st;
    }

    // Writes four frames of both lanes to the channels and takes their peaks.
    VEXOLUND_ALWAYS_INLINE void writeFour (Wide y, float* out0, float* out1, int i, Wide& peakY) noexcept
    {
        const __m128 first = _mm256_castps256_ps128 (y), second = _mm256_extractf128_ps (y, 1);
        _mm_storeu_ps (out0 + i, _mm_shuffle_ps (first, second, _MM_SHUFFLE (2, 0, 2, 0)));
        if (out1 != nullptr)
            _mm_storeu_ps (out1 + i, _mm_shuffle_ps (first, second, _MM_SHUFFLE (3, 1, 3, 1)));
        peakY = maxV (peakY, absV (y));
    }

    // Feed-forward, with the kill trench: the finished output of a chunk.
    VEXOLUND_ALWAYS_INLINE void
        writeOutput (const Chunk& ch, float* out0, float* out1, int frames, Wide& peakY) noexcept
    {
        for (int i = 0; i < frames; i += 4)
            writeFour (loadFour (ch.y + 2 * i), out0, out1, i, peakY);
    }

    // Feed-forward: the envelope amount, the movement LFO's phase step and, from
    // the glide, the sub's phase step.
    VEXOLUND_ALWAYS_INLINE void computeSteps (Chunk& ch, const BlockValues<256>& w, int frames) noexcept
    {
        for (int i = 0; i < 2 * frames; i += 8)
        {
            const Wide e = envelopeAmount (loadFour (ch.env + i));
            storeFour (ch.e + i, e);
            storeFour (ch.movementStep + i, movementStep (w, e));
            storeFour (ch.subRate + i, subRate (w, loadFour (ch.glide + i)));
        }
    }

    // Recurrence, one frame: the two phases and the LFO's value.
    VEXOLUND_ALWAYS_INLINE void advanceChunkPhases (Chunk& ch, const BlockValues<128>& c, LaneState& st, int i) noexcept
    {
        const Vec lfo = advancePhases (st, c, loadPair (ch.movementStep + 2 * i), loadPair (ch.subRate + 2 * i));
        storePair (ch.lfo + 2 * i, lfo);
        storePair (ch.subPhase + 2 * i, st.subPhase);
    }

    // Recurrences: advances this chunk's phases and finishes the previous chunk,
    // whose output is still in ch.y. The two are independent, so running them in
    // one loop lets the processor overlap their dependency chains (the trench
    // sections' chain is the longest of the engine).
    template <bool killTrench>
    LaneState advanceAndFinish (Chunk& ch,
                                const BlockValues<128>& values,
                                LaneState st,
                                int frames,
                                int previousFrames) noexcept
    {
        const BlockValues<128> c = values;
        const int both = frames < previousFrames ? frames : previousFrames;
        int i = 0;
        for (; i < both; ++i)
        {
            advanceChunkPhases (ch, c, st, i);
            finishFrame<killTrench> (ch, c, st, i);
        }
        for (int j = i; j < frames; ++j)
            advanceChunkPhases (ch, c, st, j);
        for (int j = i; j < previousFrames; ++j)
            finishFrame<killTrench> (ch, c, st, j);
        return st;
    }

    // Feed-forward: the wet signal, drive, mix and gain. Without the kill trench
    // the output is final here: clamped, written and measured for its peak.
    template <bool drive, bool killTrench>
    VEXOLUND_ALWAYS_INLINE void
        mixWet (Chunk& ch, const BlockValues<256>& w, float* out0, float* out1, int frames, Wide& peakY) noexcept
    {
        for (int i = 0; i < frames; i += 4)
        {
            const int j = 2 * i;
            const Wide x = loadFour (ch.x + j);
            const Wide wet = wetSignal (w,
                                        x,
                                        loadFour (ch.low + j),
                                        loadFour (ch.bass + j),
                                        loadFour (ch.e + j),
                                        loadFour (ch.lfo + j),
                                        loadFour (ch.subPhase + j));
            const Wide y = driveAndMix<drive> (w, x, wet);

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

    // Largest of the four frames' elements for each lane, into elements 0 and 1.
    VEXOLUND_ALWAYS_INLINE Vec lanePeaks (Wide v) noexcept
    {
        const __m128 half = _mm_max_ps (_mm256_castps256_ps128 (v), _mm256_extractf128_ps (v, 1));
        return _mm_max_ps (half, _mm_movehl_ps (half, half));
    }

    template <bool drive, bool killTrench>
    void runPasses (const BlockValues<128>& c, LaneState& state, Channels io, int numFrames) noexcept
    {
        const BlockValues<256> w = widen (c);
        LaneState st = state;
        Chunk ch;

        // Sanitised values are never NaN and their magnitudes are never -0, so
        // the peaks' maxima may be taken in any order.
        Wide peakX = _mm256_setzero_ps(), peakY = _mm256_setzero_ps();

        int previousStart = 0, previousFrames = 0;
        for (int start = 0; start < numFrames; start += chunkFrames)
        {
            const int frames = numFrames - start < chunkFrames ? numFrames - start : chunkFrames;
            const Channels previous = fromFrame (io, previousStart), chunk = fromFrame (io, start);

            readInput (ch, chunk.in0, chunk.in1, frames, peakX);
            st = track (ch, c, st, frames);
            computeSteps (ch, w, frames);
            st = advanceAndFinish<killTrench> (ch, c, st, frames, previousFrames);
            if constexpr (killTrench)
                writeOutput (ch, previous.out0, previous.out1, previousFrames, peakY);
            mixWet<drive, killTrench> (ch, w, chunk.out0, chunk.out1, frames, peakY);

            previousStart = start;
            previousFrames = frames;
        }

        // The last chunk is still to be finished.
        st = advanceAndFinish<killTrench> (ch, c, st, 0, previousFrames);
        if constexpr (killTrench)
        {
            const Channels previous = fromFrame (io, previousStart);
            writeOutput (ch, previous.out0, previous.out1, previousFrames, peakY);
        }

        st.peakX = _mm_max_ps (st.peakX, lanePeaks (peakX));
        st.peakY = _mm_max_ps (st.peakY, lanePeaks (peakY));
        state = st;
    }
} // namespace

void runWideLanes (const BlockValues<128>& values,
                   LaneState& state,
                   Channels channels,
                   int numFrames,
                   bool drive,
                   bool killTrench) noexcept
{
    withSwitches (
        drive,
        killTrench,
        [&] (auto withDrive, auto withTrench)
        { runPasses<decltype (withDrive)::value, decltype (withTrench)::value> (values, state, channels, numFrames); });
}
} // namespace vexolund::engine
