#pragma once

// Constants and small helpers shared by the bass engine's block setup and
// its per-sample chain.

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace vexolund
{
inline constexpr float pi = 3.14159265f;
inline constexpr float twoPi = 6.2831855f;

inline float clamp01 (float v) noexcept { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

} // namespace vexolund
