#pragma once

// A thin layer over SSE2 for the bass engine's two lanes. Only the first two
// elements of a register carry lanes; the other two compute harmless zeros.
// Every operation maps to one IEEE single-precision instruction per element,
// so the results equal the scalar formulas exactly (no fused multiply-add).
//
// Built for AVX2 (the wide engine's source only), it adds the same operations
// on 256-bit registers, and the shaping functions at the end are written once
// for both widths, so the wide path cannot drift from the per-frame one.

#include "processor/VexolundDsp.h"

#include <emmintrin.h>
#if defined(__AVX2__)
#include <immintrin.h>
#endif

#include <array>
#include <cstdint>
#include <limits>

// The wide engine's source is built for AVX2 and uses these helpers too. A
// namespace of its own per instruction set (reached as vexolund::simd) gives
// its copies other names, so the linker can never hand an AVX2-encoded copy to
// the per-frame path, which must run on any x86-64.
#if defined(__AVX2__)
#define VEXOLUND_SIMD_NAMESPACE vexolund_simd_avx2
#else
#define VEXOLUND_SIMD_NAMESPACE vexolund_simd_sse2
#endif

namespace VEXOLUND_SIMD_NAMESPACE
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

// mask ? a : b, per element. Masks are comparison results (all ones or all
// zeros per element), for which AVX2's one-instruction blend is the same.
inline Vec select (Vec mask, Vec a, Vec b) noexcept
{
#if defined(__AVX2__)
    return _mm_blendv_ps (b, a, mask);
#else
    return _mm_or_ps (_mm_and_ps (mask, a), _mm_andnot_ps (mask, b));
#endif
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

#if defined(__AVX2__)
//==============================================================================
// 256-bit counterparts, element for element the same instructions as above.
// In the wide path an element is one lane of one frame: four frames of both
// lanes, interleaved (frame 0 left, frame 0 right, frame 1 left, ...).

using Wide = __m256;

// Element 0 of v (a per-block constant) in all eight elements.
inline Wide widen (Vec v) noexcept { return _mm256_broadcastss_ps (v); }

inline Wide add (Wide a, Wide b) noexcept { return _mm256_add_ps (a, b); }
inline Wide sub (Wide a, Wide b) noexcept { return _mm256_sub_ps (a, b); }
inline Wide mul (Wide a, Wide b) noexcept { return _mm256_mul_ps (a, b); }
inline Wide div (Wide a, Wide b) noexcept { return _mm256_div_ps (a, b); }

inline Wide cmpge (Wide a, Wide b) noexcept { return _mm256_cmp_ps (a, b, _CMP_GE_OQ); }
inline Wide cmplt (Wide a, Wide b) noexcept { return _mm256_cmp_ps (a, b, _CMP_LT_OQ); }
inline Wide andV (Wide a, Wide b) noexcept { return _mm256_and_ps (a, b); }

// mask ? a : b, for masks of all ones or all zeros per element (comparison
// results), which is what the SSE form gives too.
inline Wide select (Wide mask, Wide a, Wide b) noexcept { return _mm256_blendv_ps (b, a, mask); }

inline Wide absV (Wide v) noexcept { return _mm256_andnot_ps (_mm256_set1_ps (-0.0f), v); }
inline Wide clampV (Wide v, Wide lo, Wide hi) noexcept { return _mm256_max_ps (_mm256_min_ps (v, hi), lo); }
inline Wide clampKeepingNaN (Wide v, Wide lo, Wide hi) noexcept { return _mm256_max_ps (lo, _mm256_min_ps (hi, v)); }
inline Wide maxV (Wide a, Wide b) noexcept { return _mm256_max_ps (a, b); }

// Swaps the two lanes of every frame.
inline Wide swapLanes (Wide v) noexcept { return _mm256_permute_ps (v, _MM_SHUFFLE (2, 3, 0, 1)); }
#endif

//==============================================================================
// The engine's shaping functions, on any register width. constant<V> is the
// value in every element.

// A constant, so that no copy of numeric_limits' function is compiled
// into the AVX2 source for the linker to choose.
inline constexpr float infinity = std::numeric_limits<float>::infinity();

template <typename V>
V constant (float v) noexcept;

template <>
inline Vec constant<Vec> (float v) noexcept
{
    return _mm_set1_ps (v);
}

#if defined(__AVX2__)
template <>
inline Wide constant<Wide> (float v) noexcept
{
    return _mm256_set1_ps (v);
}
#endif

// Padé approximant of tanh, clamped to [-5, 5].
template <typename V>
V saturateV (V v) noexcept
{
    // Phases that run away at absurdly low sample rates can bring a NaN here.
    v = clampKeepingNaN (v, constant<V> (-5.0f), constant<V> (5.0f));
    const V u = mul (v, v);
    const V num =
        add (constant<V> (135135.0f), mul (u, add (constant<V> (17325.0f), mul (u, add (constant<V> (378.0f), u)))));
    const V den =
        add (constant<V> (135135.0f),
             mul (u, add (constant<V> (62370.0f), mul (u, add (constant<V> (3150.0f), mul (constant<V> (28.0f), u))))));
    return div (mul (v, num), den);
}

template <typename V>
V fastSineV (V p) noexcept
{
    const V q = select (cmpge (p, constant<V> (vexolund::pi)), sub (p, constant<V> (vexolund::twoPi)), p);
    const V z = sub (mul (constant<V> (1.2732395f), q), mul (mul (constant<V> (0.40528473f), q), absV (q)));
    return add (z, mul (constant<V> (0.225f), sub (mul (z, absV (z)), z)));
}

template <typename V>
V wrapPhaseV (V p) noexcept
{
    return select (cmpge (p, constant<V> (vexolund::twoPi)), sub (p, constant<V> (vexolund::twoPi)), p);
}

template <typename V>
V halveAboveLimitV (V v) noexcept
{
    return select (cmpge (v, constant<V> (55.01f)), mul (constant<V> (0.5f), v), v);
}

template <typename V>
V sanitiseV (V v) noexcept
{
    // Non-finite (NaN, +-inf) fails the comparison and becomes +0.
    const V finite = cmplt (absV (v), constant<V> (infinity));
    return clampV (andV (finite, v), constant<V> (-16.0f), constant<V> (16.0f));
}
} // namespace VEXOLUND_SIMD_NAMESPACE

namespace vexolund
{
namespace simd = ::VEXOLUND_SIMD_NAMESPACE;
} // namespace vexolund
