#pragma once

// Small single-precision building blocks of the bass engine. Inline so that
// the per-sample loop keeps everything in registers; kept in a header so that
// tests can check them against their defining formulas.

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace vexolund
{
inline constexpr float pi = 3.14159265f;
inline constexpr float twoPi = 6.2831855f;

inline float clamp01 (float v) noexcept { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// Non-finite samples become 0, the rest is clamped to [-16, 16].
inline float sanitise (float v) noexcept
{
    if (! std::isfinite (v))
        return 0.0f;
    return v < -16.0f ? -16.0f : (v > 16.0f ? 16.0f : v);
}

// Pade approximant of tanh on [-5, 5].
inline float saturate (float v) noexcept
{
    v = v < -5.0f ? -5.0f : (v > 5.0f ? 5.0f : v);
    const float u = v * v;
    return v * (135135.0f + u * (17325.0f + u * (378.0f + u)))
           / (135135.0f + u * (62370.0f + u * (3150.0f + 28.0f * u)));
}

// Parabolic sine with one correction step, for a phase in [0, 2pi).
inline float fastSine (float p) noexcept
{
    const float q = p >= pi ? p - twoPi : p;
    const float z = 1.2732395f * q - 0.40528473f * q * std::abs (q);
    return z + 0.225f * (z * std::abs (z) - z);
}

inline float wrapPhase (float p) noexcept { return p >= twoPi ? p - twoPi : p; }

// One octave down while the frequency is above the sub's range.
inline float halveAboveLimit (float v) noexcept { return v >= 55.01f ? 0.5f * v : v; }

// One transposed direct form II biquad section, lane l.
template <typename Coefficients, typename State>
inline float tdf2 (const Coefficients& c, State& st, std::size_t l, float in) noexcept
{
    const float out = c.b0 * in + st.s1[l];
    st.s1[l] = c.b1 * in - c.a1 * out + st.s2[l];
    st.s2[l] = c.b2 * in - c.a2 * out;
    return out;
}
} // namespace vexolund
