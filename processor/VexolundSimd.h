#pragma once

// A thin layer over SSE2 for the bass engine's two lanes. Only the first two
// elements of a register carry lanes; the other two compute harmless zeros.
// Every operation maps to one IEEE single-precision instruction per element,
// so the results equal the scalar formulas exactly (no fused multiply-add).

#include "processor/VexolundDsp.h"

#include <emmintrin.h>

#include <array>
#include <cstdint>
#include <limits>

namespace vexolund::simd
{
using Vec = __m128;
using IVec = __m128i;

inline Vec splat (float v) noexcept { return _mm_set1_ps (v); }
inline IVec splatI (std::int32_t v) noexcept { return _mm_set1_epi32 (v); }
inline Vec pair (float a, float b) noexcept { return _mm_unpacklo_ps (_mm_set_ss (a), _mm_set_ss (b)); }
inline Vec load (const std::array<float, 2>& a) noexcept { return pair (a[0], a[1]); }
inline IVec loadI (const std::array<std::int32_t, 2>& a) noexcept { return _mm_setr_epi32 (a[0], a[1], 0, 0); }

inline float lane0 (Vec v) noexcept { return _mm_cvtss_f32 (v); }
inline float lane1 (Vec v) noexcept { return _mm_cvtss_f32 (_mm_shuffle_ps (v, v, _MM_SHUFFLE (1, 1, 1, 1))); }

inline void store (Vec v, std::array<float, 2>& a) noexcept
{
    a[0] = lane0 (v);
    a[1] = lane1 (v);
}

inline void storeI (IVec v, std::array<std::int32_t, 2>& a) noexcept
{
    a[0] = _mm_cvtsi128_si32 (v);
    a[1] = _mm_cvtsi128_si32 (_mm_shuffle_epi32 (v, _MM_SHUFFLE (1, 1, 1, 1)));
}

inline Vec add (Vec a, Vec b) noexcept { return _mm_add_ps (a, b); }
inline Vec sub (Vec a, Vec b) noexcept { return _mm_sub_ps (a, b); }
inline Vec mul (Vec a, Vec b) noexcept { return _mm_mul_ps (a, b); }
inline Vec div (Vec a, Vec b) noexcept { return _mm_div_ps (a, b); }

inline Vec cmpge (Vec a, Vec b) noexcept { return _mm_cmpge_ps (a, b); }
inline Vec cmpgt (Vec a, Vec b) noexcept { return _mm_cmpgt_ps (a, b); }
inline Vec cmple (Vec a, Vec b) noexcept { return _mm_cmple_ps (a, b); }
inline Vec cmplt (Vec a, Vec b) noexcept { return _mm_cmplt_ps (a, b); }
inline Vec andV (Vec a, Vec b) noexcept { return _mm_and_ps (a, b); }

// mask ? a : b, per element.
inline Vec select (Vec mask, Vec a, Vec b) noexcept
{
    return _mm_or_ps (_mm_and_ps (mask, a), _mm_andnot_ps (mask, b));
}
inline Vec maskIf (bool on) noexcept { return _mm_castsi128_ps (_mm_set1_epi32 (on ? -1 : 0)); }

inline Vec absV (Vec v) noexcept { return _mm_andnot_ps (_mm_set1_ps (-0.0f), v); }

// v < lo ? lo : (v > hi ? hi : v), for v that is not NaN (a zero keeps its
// sign when lo < 0 < hi). The constants as second operands let the compiler
// read them straight from memory.
inline Vec clampV (Vec v, Vec lo, Vec hi) noexcept { return _mm_max_ps (_mm_min_ps (v, hi), lo); }

// The same for any v: SSE's min and max return their second operand when the
// comparison fails, so with v second a NaN passes through as in the scalar
// form. Costs a register copy of each constant.
inline Vec clampKeepingNaN (Vec v, Vec lo, Vec hi) noexcept { return _mm_max_ps (lo, _mm_min_ps (hi, v)); }
inline Vec maxV (Vec a, Vec b) noexcept { return _mm_max_ps (a, b); }

// Swaps lanes 0 and 1.
inline Vec swapLanes (Vec v) noexcept { return _mm_shuffle_ps (v, v, _MM_SHUFFLE (3, 2, 0, 1)); }

inline IVec addI (IVec a, IVec b) noexcept { return _mm_add_epi32 (a, b); }
inline IVec cmpgtI (IVec a, IVec b) noexcept { return _mm_cmpgt_epi32 (a, b); }
inline IVec asInt (Vec v) noexcept { return _mm_castps_si128 (v); }
inline IVec andNotI (IVec mask, IVec v) noexcept { return _mm_andnot_si128 (mask, v); }
inline IVec selectI (IVec mask, IVec a, IVec b) noexcept
{
    return _mm_or_si128 (_mm_and_si128 (mask, a), _mm_andnot_si128 (mask, b));
}
inline Vec toFloat (IVec v) noexcept { return _mm_cvtepi32_ps (v); }

//==============================================================================
// The engine's shaping functions, on both lanes at once.

// Padé approximant of tanh, clamped to [-5, 5].
inline Vec saturateV (Vec v) noexcept
{
    // Phases that run away at absurdly low sample rates can bring a NaN here.
    v = clampKeepingNaN (v, splat (-5.0f), splat (5.0f));
    const Vec u = mul (v, v);
    const Vec num = add (splat (135135.0f), mul (u, add (splat (17325.0f), mul (u, add (splat (378.0f), u)))));
    const Vec den = add (splat (135135.0f),
                         mul (u, add (splat (62370.0f), mul (u, add (splat (3150.0f), mul (splat (28.0f), u))))));
    return div (mul (v, num), den);
}

inline Vec fastSineV (Vec p) noexcept
{
    const Vec q = select (cmpge (p, splat (vexolund::pi)), sub (p, splat (vexolund::twoPi)), p);
    const Vec z = sub (mul (splat (1.2732395f), q), mul (mul (splat (0.40528473f), q), absV (q)));
    return add (z, mul (splat (0.225f), sub (mul (z, absV (z)), z)));
}

inline Vec wrapPhaseV (Vec p) noexcept
{
    return select (cmpge (p, splat (vexolund::twoPi)), sub (p, splat (vexolund::twoPi)), p);
}

inline Vec halveAboveLimitV (Vec v) noexcept { return select (cmpge (v, splat (55.01f)), mul (splat (0.5f), v), v); }

inline Vec sanitiseV (Vec v) noexcept
{
    // Non-finite (NaN, +-inf) fails the comparison and becomes +0.
    const Vec finite = cmplt (absV (v), splat (std::numeric_limits<float>::infinity()));
    return clampV (andV (finite, v), splat (-16.0f), splat (16.0f));
}
} // namespace vexolund::simd
