// The checks of text from outside as well-formed UTF-8.

#include "documents/VexolundUtf8.h"

#include <cstring>

namespace vexolund
{
bool isWellFormedUtf8 (const void* data, std::size_t size) noexcept
{
    // A null pointer counts as well-formed only for an empty range, so callers can pass (nullptr,
    // 0) for no text.
    if (data == nullptr)
        return size == 0;

    const auto* bytes = static_cast<const unsigned char*> (data);

    for (std::size_t i = 0; i < size;)
    {
        const auto sequence = decodeUtf8 (bytes + i, size - i);
        // A length of 0 means malformed or cut-off bytes; a code point of 0 is an encoded NUL,
        // which is refused as well.
        if (sequence.length == 0 || sequence.codePoint == 0)
            return false;
        i += sequence.length;
    }

    return true;
}

bool isWellFormedUtf8 (const juce::String& text) noexcept
{
    const char* bytes = text.toRawUTF8();
    // strlen stops at the first zero byte, so only the bytes before any embedded NUL are checked.
    return isWellFormedUtf8 (bytes, std::strlen (bytes));
}
} // namespace vexolund
