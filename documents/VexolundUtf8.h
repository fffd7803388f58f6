#pragma once

// UTF-8 as the program takes it from outside: strictly, in shortest forms
// only. Outside documents, file names and chosen paths are checked with it
// before the framework decodes them, since the framework's own decoder
// accepts bytes that it then reads as other characters.

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>

namespace vexolund
{
// One UTF-8 sequence at the start of some bytes: its length and code point,
// or a length of 0 when it is not in its shortest form, is a surrogate, lies
// above U+10FFFF or is cut off.
struct Utf8Sequence
{
    std::size_t length;
    std::uint32_t codePoint;
};

// Decodes the sequence at p[0..n), n > 0. Inline: the markup scanner calls
// it for every character of a document.
inline Utf8Sequence decodeUtf8 (const unsigned char* p, std::size_t n) noexcept
{
    const auto b = p[0];

    if (b < 0x80)
        return { 1, b };

    std::size_t length = 0;
    std::uint32_t codePoint = 0;
    unsigned char low = 0x80, high = 0xbf; // allowed range of the second byte

    if (b >= 0xc2 && b <= 0xdf)
    {
        length = 2;
        codePoint = b & 0x1fu;
    }
    else if (b >= 0xe0 && b <= 0xef)
    {
        length = 3;
        codePoint = b & 0x0fu;
        if (b == 0xe0)
            low = 0xa0; // overlong below U+0800
        if (b == 0xed)
            high = 0x9f; // surrogates
    }
    else if (b >= 0xf0 && b <= 0xf4)
    {
        length = 4;
        codePoint = b & 0x07u;
        if (b == 0xf0)
            low = 0x90; // overlong below U+10000
        if (b == 0xf4)
            high = 0x8f; // above U+10FFFF
    }
    else
    {
        return {}; // a continuation byte, an overlong lead (C0, C1) or F5 and above
    }

    if (n < length)
        return {};

    for (std::size_t k = 1; k < length; ++k)
    {
        const auto c = p[k];
        if (k == 1 ? (c < low || c > high) : (c < 0x80 || c > 0xbf))
            return {};
        codePoint = (codePoint << 6) | (c & 0x3fu);
    }

    return { length, codePoint };
}

// Whether the bytes are well-formed UTF-8 (shortest forms, no surrogates,
// nothing above U+10FFFF, nothing cut off), of any characters but NUL: text
// that the framework writes into a document in a form that reads back.
bool isWellFormedUtf8 (const void* data, std::size_t size) noexcept;

// The same of a string's bytes as they stand, up to its terminating zero:
// text from a file name or a file chooser holds whatever bytes the system
// gave, and the framework's own byte count decodes them first (stopping
// early at a lone continuation byte).
bool isWellFormedUtf8 (const juce::String& text) noexcept;
} // namespace vexolund
