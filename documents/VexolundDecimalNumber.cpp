// The strict decimal number reader. See VexolundDecimalNumber.h.

#include "documents/VexolundDecimalNumber.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <system_error>

namespace vexolund
{
namespace
{
    using Byte = unsigned char;

    // The blanks that XML allows around an attribute's text.
    bool isXmlSpace (Byte c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
    bool isDigit (Byte c) { return c >= '0' && c <= '9'; }
} // namespace

std::optional<double> readDecimalNumber (const char* text, std::size_t size) noexcept
{
    if (text == nullptr)
        return {};

    const auto* p = reinterpret_cast<const Byte*> (text);
    const auto* end = p + size;

    while (p < end && isXmlSpace (*p))
        ++p;
    while (end > p && isXmlSpace (end[-1]))
        --end;

    bool negative = false;
    if (p < end && (*p == '+' || *p == '-'))
        negative = *p++ == '-';

    // The value is (significant digits) x 10^scale. Digits beyond what a
    // double can need for correct rounding are dropped, leaving a sticky 1
    // when any of them was not zero.
    constexpr std::size_t keptDigits = 800;
    char buffer[keptDigits + 2 + 32];
    std::size_t numKept = 0;
    bool droppedNonZero = false;
    std::int64_t scale = 0;
    bool anyDigit = false;

    auto takeDigit = [&] (Byte c, bool inFraction)
    {
        anyDigit = true;
        if (numKept == 0 && c == '0')
        {
            if (inFraction)
                --scale;
            return;
        }
        if (numKept < keptDigits)
        {
            buffer[numKept++] = (char) c;
            if (inFraction)
                --scale;
        }
        else
        {
            droppedNonZero = droppedNonZero || c != '0';
            if (! inFraction)
                ++scale;
        }
    };

    for (; p < end && isDigit (*p); ++p)
        takeDigit (*p, false);

    if (p < end && *p == '.')
        for (++p; p < end && isDigit (*p); ++p)
            takeDigit (*p, true);

    if (! anyDigit)
        return {};

    // Saturated far beyond any double's range, so no size of exponent can
    // overflow on the way.
    constexpr std::int64_t exponentLimit = 1000000000;
    std::int64_t exponent = 0;

    if (p < end && (*p == 'e' || *p == 'E'))
    {
        ++p;
        bool negativeExponent = false;
        if (p < end && (*p == '+' || *p == '-'))
            negativeExponent = *p++ == '-';

        if (p == end || ! isDigit (*p))
            return {};

        for (; p < end && isDigit (*p); ++p)
            exponent = std::min (exponentLimit, exponent * 10 + (*p - '0'));

        if (negativeExponent)
            exponent = -exponent;
    }

    if (p != end)
        return {};

    const double zero = negative ? -0.0 : 0.0;
    const double infinity =
        negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();

    if (numKept == 0)
        return zero;

    if (droppedNonZero)
    {
        buffer[numKept++] = '1';
        --scale;
    }

    // Order of magnitude of the leading digit; far outside a double's range
    // the answer is known without converting.
    const auto magnitude = scale + exponent + (std::int64_t) numKept - 1;
    if (magnitude > 400)
        return infinity;
    if (magnitude < -400)
        return zero;

    const auto decimalExponent = scale + exponent;
    auto* last = buffer + numKept;
    *last++ = 'e';
    const auto written = std::to_chars (last, buffer + sizeof (buffer), (long long) decimalExponent);
    if (written.ec != std::errc())
        return {};

    double value = 0.0;
    const auto parsed = std::from_chars (buffer, written.ptr, value);

    if (parsed.ec == std::errc::result_out_of_range)
        return magnitude > 0 ? infinity : zero;
    if (parsed.ec != std::errc() || parsed.ptr != written.ptr)
        return {};

    return negative ? -value : value;
}
} // namespace vexolund
