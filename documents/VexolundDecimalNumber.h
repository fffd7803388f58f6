#pragma once

// The strict reader of a parameter's "value" text in an outside document.
// The framework's own conversion takes any text and makes a number of it
// ("nan", "1abc", an empty text); a value that is not a plain decimal number
// has to count as missing instead.

#include <cstddef>
#include <optional>

namespace vexolund
{
// A decimal number: optional blanks, an optional sign, digits with an
// optional fraction (at least one digit in all), an optional exponent of
// any length, optional blanks. Nothing else ("nan", "inf", hex, trailing
// text, an empty text) is a number. An exponent too large for a double
// gives an infinity of the number's sign, one too small gives zero.
std::optional<double> readDecimalNumber (const char* text, std::size_t size) noexcept;
} // namespace vexolund
