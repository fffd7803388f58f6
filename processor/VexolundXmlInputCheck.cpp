#include "processor/VexolundXmlInputCheck.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vexolund
{
namespace
{
    using Byte = unsigned char;

    bool isXmlSpace (Byte c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
    bool isAsciiLetter (Byte c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    bool isDigit (Byte c) { return c >= '0' && c <= '9'; }

    int hexValue (Byte c)
    {
        if (isDigit (c))
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    // Decodes one UTF-8 sequence at p[0..n), n > 0: its length and code
    // point, or a length of 0 when it is not in its shortest form, is a
    // surrogate, lies above U+10FFFF or is cut off.
    struct Utf8Sequence
    {
        std::size_t length;
        std::uint32_t codePoint;
    };

    Utf8Sequence decodeUtf8 (const Byte* p, std::size_t n) noexcept
    {
        const Byte b = p[0];

        if (b < 0x80)
            return { 1, b };

        std::size_t length = 0;
        std::uint32_t codePoint = 0;
        Byte low = 0x80, high = 0xbf; // allowed range of the second byte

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
            const Byte c = p[k];
            if (k == 1 ? (c < low || c > high) : (c < 0x80 || c > 0xbf))
                return {};
            codePoint = (codePoint << 6) | (c & 0x3fu);
        }

        return { length, codePoint };
    }

    // Strict UTF-8 of characters that XML allows raw: control characters
    // other than tab, LF and CR (NUL among them) and the non-characters U+FFFE
    // and U+FFFF are refused.
    bool isStrictUtf8Text (const Byte* p, std::size_t n) noexcept
    {
        for (std::size_t i = 0; i < n;)
        {
            const auto sequence = decodeUtf8 (p + i, n - i);
            const auto c = sequence.codePoint;

            if (sequence.length == 0 || (c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0xfffe || c == 0xffff)
                return false;

            i += sequence.length;
        }

        return true;
    }

    // Walks the markup of text that isStrictUtf8Text has accepted. All markup is
    // ASCII, so the walk is over bytes; only names look at whole characters.
    class MarkupScanner
    {
    public:
        MarkupScanner (const Byte* data, std::size_t size, const XmlDocumentLimits& limitsToUse)
            : p (data), end (data + size), limits (limitsToUse)
        {
        }

        bool document()
        {
            if (startsWith ("\xef\xbb\xbf"))
                p += 3;

            if (startsWith ("<?xml") && end - p > 5 && (isXmlSpace (p[5]) || p[5] == '?') && ! xmlDeclaration())
                return false;

            if (! miscellany())
                return false;

            if (p == end || *p != '<' || ! element())
                return false;

            return miscellany() && p == end && distinctNamesWithinLimit();
        }

    private:
        bool startsWith (const char* s) const
        {
            const auto length = std::strlen (s);
            return (std::size_t) (end - p) >= length && std::memcmp (p, s, length) == 0;
        }

        bool skipSpace()
        {
            const auto* start = p;
            while (p < end && isXmlSpace (*p))
                ++p;
            return p != start;
        }

        // White space and comments, as may stand before and after the root.
        bool miscellany()
        {
            for (;;)
            {
                skipSpace();
                if (! startsWith ("<!--"))
                    return true;
                if (! comment())
                    return false;
            }
        }

        // Names are ASCII only: beyond ASCII, what the framework's reader takes
        // for a name character or for white space depends on the C library's
        // locale, and in the plain C locale it takes none of them.
        bool name (std::string_view& result)
        {
            const auto* start = p;

            if (p < end && (isAsciiLetter (*p) || *p == '_' || *p == ':'))
                for (++p; p < end
                          && (isAsciiLetter (*p) || isDigit (*p) || *p == '_' || *p == ':' || *p == '-' || *p == '.');)
                    ++p;

            if (p == start)
                return false;

            result = std::string_view (reinterpret_cast<const char*> (start), (std::size_t) (p - start));
            return true;
        }

        // At "&": a predefined entity or a numeric character reference, whole.
        // The digit counts are those the framework's reader takes in full.
        bool reference()
        {
            ++p;

            for (const auto* entity : { "amp;", "lt;", "gt;", "quot;", "apos;" })
            {
                if (startsWith (entity))
                {
                    p += std::strlen (entity);
                    return true;
                }
            }

            if (p == end || *p != '#')
                return false;
            ++p;

            std::uint64_t value = 0;
            int digits = 0;

            if (p < end && *p == 'x')
            {
                for (++p; p < end && hexValue (*p) >= 0; ++p)
                {
                    if (++digits > 8)
                        return false;
                    value = value * 16 + (std::uint64_t) hexValue (*p);
                }
            }
            else
            {
                for (; p < end && isDigit (*p); ++p)
                {
                    if (++digits > 12)
                        return false;
                    value = value * 10 + (std::uint64_t) (*p - '0');
                }
            }

            if (digits == 0 || p == end || *p != ';')
                return false;
            ++p;

            // What the framework writes for control characters in names (&#1;
            // and so on) must read back, so every scalar value but 0 is taken.
            return value >= 1 && value <= 0x10ffff && ! (value >= 0xd800 && value <= 0xdfff);
        }

        bool attributeValue()
        {
            if (p == end || (*p != '"' && *p != '\''))
                return false;

            const Byte quote = *p++;

            while (p < end && *p != quote)
            {
                if (*p == '<')
                    return false;
                if (*p == '&')
                {
                    if (! reference())
                        return false;
                    continue;
                }
                ++p;
            }

            if (p == end)
                return false;
            ++p;
            return true;
        }

        // At "<" of a start tag or an empty-element tag.
        bool startTag()
        {
            if ((int) open.size() >= limits.maxNestingDepth || ++numElements > limits.maxElements)
                return false;

            ++p;
            std::string_view tag;
            if (! name (tag))
                return false;
            names.push_back (tag);

            attributeNames.clear();

            for (;;)
            {
                const bool spaced = skipSpace();
                if (p == end)
                    return false;

                if (*p == '>')
                {
                    ++p;
                    open.push_back (tag);
                    break;
                }

                if (*p == '/')
                {
                    if (end - p < 2 || p[1] != '>')
                        return false;
                    p += 2;
                    break;
                }

                std::string_view attribute;
                if (! spaced || ! name (attribute))
                    return false;
                if ((int) attributeNames.size() >= limits.maxAttributesPerElement
                    || ++numAttributes > limits.maxAttributes)
                    return false;
                attributeNames.push_back (attribute);
                names.push_back (attribute);

                skipSpace();
                if (p == end || *p != '=')
                    return false;
                ++p;
                skipSpace();
                if (! attributeValue())
                    return false;
            }

            // Sorted rather than hashed: clearing stays free however many
            // attributes an earlier element had.
            std::sort (attributeNames.begin(), attributeNames.end());
            return std::adjacent_find (attributeNames.begin(), attributeNames.end()) == attributeNames.end();
        }

        bool endTag()
        {
            p += 2;
            std::string_view tag;
            if (! name (tag))
                return false;
            skipSpace();
            if (p == end || *p != '>')
                return false;
            ++p;

            if (open.empty() || open.back() != tag)
                return false;
            open.pop_back();
            return true;
        }

        bool comment()
        {
            for (p += 4; end - p >= 2; ++p)
            {
                if (p[0] == '-' && p[1] == '-')
                {
                    if (end - p < 3 || p[2] != '>')
                        return false; // "--" inside a comment
                    p += 3;
                    return true;
                }
            }
            return false;
        }

        bool cdata()
        {
            for (p += 9; end - p >= 3; ++p)
            {
                if (p[0] == ']' && p[1] == ']' && p[2] == '>')
                {
                    p += 3;
                    return true;
                }
            }
            return false;
        }

        // At "<" of the root element: the element and everything inside it.
        bool element()
        {
            if (! startTag())
                return false;

            while (! open.empty())
            {
                if (p == end)
                    return false;

                if (*p == '<')
                {
                    bool ok = false;
                    if (startsWith ("</"))
                        ok = endTag();
                    else if (startsWith ("<!--"))
                        ok = comment();
                    else if (startsWith ("<![CDATA["))
                        ok = cdata();
                    else if (startsWith ("<?") || startsWith ("<!"))
                        ok = false; // processing instructions, declarations
                    else
                        ok = startTag();

                    if (! ok)
                        return false;
                }
                else if (*p == '&')
                {
                    if (! reference())
                        return false;
                }
                else if (startsWith ("]]>"))
                {
                    return false;
                }
                else
                {
                    ++p;
                }
            }

            return true;
        }

        // name = "value" for the declaration's pseudo-attributes.
        bool pseudoAttribute (const char* attributeName, std::string_view& value)
        {
            if (! startsWith (attributeName))
                return false;
            p += std::strlen (attributeName);
            skipSpace();
            if (p == end || *p != '=')
                return false;
            ++p;
            skipSpace();
            if (p == end || (*p != '"' && *p != '\''))
                return false;

            const Byte quote = *p++;
            const auto* start = p;
            while (p < end && *p != quote)
                ++p;
            if (p == end)
                return false;

            value = std::string_view (reinterpret_cast<const char*> (start), (std::size_t) (p - start));
            ++p;
            return true;
        }

        static bool isVersion (std::string_view v)
        {
            return v.size() > 2 && v[0] == '1' && v[1] == '.'
                   && std::all_of (v.begin() + 2, v.end(), [] (char c) { return isDigit ((Byte) c); });
        }

        static bool isEncodingName (std::string_view v)
        {
            return ! v.empty() && isAsciiLetter ((Byte) v[0])
                   && std::all_of (v.begin(),
                                   v.end(),
                                   [] (char c)
                                   {
                                       const auto b = (Byte) c;
                                       return isAsciiLetter (b) || isDigit (b) || b == '.' || b == '_' || b == '-';
                                   });
        }

        // <?xml version="1.x" encoding="..." standalone="yes|no"?>, the last two
        // optional, in this order.
        bool xmlDeclaration()
        {
            p += 5;
            std::string_view value;

            if (! skipSpace() || ! pseudoAttribute ("version", value) || ! isVersion (value))
                return false;

            bool spaced = skipSpace();
            if (spaced && startsWith ("encoding"))
            {
                if (! pseudoAttribute ("encoding", value) || ! isEncodingName (value))
                    return false;
                spaced = skipSpace();
            }

            if (spaced && startsWith ("standalone"))
            {
                if (! pseudoAttribute ("standalone", value) || (value != "yes" && value != "no"))
                    return false;
                skipSpace();
            }

            if (! startsWith ("?>"))
                return false;
            p += 2;
            return true;
        }

        // Every name was kept as it came; the count of elements and
        // attributes bounds how many there are to sort.
        bool distinctNamesWithinLimit()
        {
            std::sort (names.begin(), names.end());
            const auto distinct = std::unique (names.begin(), names.end()) - names.begin();
            return distinct <= limits.maxDistinctNames;
        }

        const Byte* p;
        const Byte* const end;
        const XmlDocumentLimits& limits;
        int numElements = 0;
        int numAttributes = 0;
        std::vector<std::string_view> open;
        std::vector<std::string_view> attributeNames;
        std::vector<std::string_view> names;
    };
} // namespace

bool isAcceptableXmlDocument (const void* data, std::size_t size, const XmlDocumentLimits& limits) noexcept
{
    if (data == nullptr || size == 0 || size > limits.maxBytes)
        return false;

    const auto* bytes = static_cast<const Byte*> (data);

    if (! isStrictUtf8Text (bytes, size))
        return false;

    try
    {
        return MarkupScanner (bytes, size, limits).document();
    }
    catch (...) // only an allocation of the scanner's small lists can throw
    {
        return false;
    }
}

std::unique_ptr<juce::XmlElement> parseCheckedXml (const void* data, std::size_t size, const XmlDocumentLimits& limits)
{
    if (size > (std::size_t) std::numeric_limits<int>::max() || ! isAcceptableXmlDocument (data, size, limits))
        return {};

    const auto* text = static_cast<const char*> (data);
    if (size >= 3 && std::memcmp (text, "\xef\xbb\xbf", 3) == 0)
    {
        text += 3;
        size -= 3;
    }

    return juce::XmlDocument (juce::String::fromUTF8 (text, (int) size)).getDocumentElement();
}

juce::ValueTree treeFromCheckedXml (const juce::XmlElement& element)
{
    juce::ValueTree tree (element.getTagName());

    for (int i = 0; i < element.getNumAttributes(); ++i)
        tree.setProperty (element.getAttributeName (i), element.getAttributeValue (i), nullptr);

    for (const auto* child : element.getChildIterator())
        if (! child->isTextElement())
            tree.appendChild (treeFromCheckedXml (*child), nullptr);

    return tree;
}

bool isWellFormedUtf8 (const void* data, std::size_t size) noexcept
{
    if (data == nullptr)
        return size == 0;

    const auto* bytes = static_cast<const Byte*> (data);

    for (std::size_t i = 0; i < size;)
    {
        const auto sequence = decodeUtf8 (bytes + i, size - i);
        if (sequence.length == 0 || sequence.codePoint == 0)
            return false;
        i += sequence.length;
    }

    return true;
}

bool isWellFormedUtf8 (const juce::String& text) noexcept
{
    const char* bytes = text.toRawUTF8();
    return isWellFormedUtf8 (bytes, std::strlen (bytes));
}

std::optional<juce::MemoryBlock> readFileAtMost (const juce::File& file, std::size_t maxBytes)
{
    // Opened without blocking: a FIFO would wait for a writer forever. Only a
    // regular file is read: a device (/dev/zero, a terminal) has no end or
    // answers at its own pace.
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return {};

    struct stat info;
    if (::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode))
    {
        ::close (fd);
        return {};
    }

    // Never more than one byte beyond the limit, however large the file.
    juce::MemoryBlock bytes (std::min ((std::size_t) std::max ((off_t) 0, info.st_size), maxBytes) + 1);
    std::size_t size = 0;
    bool failed = false;

    while (size <= maxBytes)
    {
        if (size == bytes.getSize())
            bytes.setSize (std::min (2 * size, maxBytes + 1));

        const auto got = ::read (fd, static_cast<char*> (bytes.getData()) + size, bytes.getSize() - size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            failed = true;
        if (got <= 0)
            break;
        size += (std::size_t) got;
    }

    ::close (fd);
    if (failed || size > maxBytes)
        return {};

    bytes.setSize (size);
    return bytes;
}

namespace
{
    // The framework's writer keeps letters, digits, blanks and some
    // punctuation, writes &, ", < and > as entities, and everything else
    // (other ASCII, control and non-ASCII characters) as &#decimal;.
    std::size_t savedCharacterSize (juce::juce_wchar c) noexcept
    {
        switch (c)
        {
            case '&':
                return 5;
            case '"':
                return 6;
            case '<':
            case '>':
                return 4;
            default:
                break;
        }

        const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
                          || (c < 128 && c > 0 && std::strchr (" .,;:-()_+=?!$#@[]/|*%~{}'\\", (int) c) != nullptr);
        if (kept)
            return 1;

        std::size_t digits = 1;
        for (auto v = (std::uint32_t) c; v >= 10; v /= 10)
            ++digits;
        return 3 + digits;
    }

    // The longest number the program writes as a "value": the framework's
    // text of a double has at most 15 to 20 significant digits, a sign, a
    // point and an exponent.
    constexpr std::size_t maxSavedNumberBytes = 32;
} // namespace

std::size_t savedAttributeTextSize (const juce::String& text)
{
    std::size_t size = 0;
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
        size += savedCharacterSize (p.getAndAdvance());
    return size;
}

std::size_t savedElementSizeBound (const juce::ValueTree& element, int depth)
{
    // The preset file's form is the longer one: the line break before the
    // element, its indentation (two blanks a level), "<" and the tag.
    const auto indent = (std::size_t) (2 * depth);
    const auto tag = (std::size_t) element.getType().toString().getNumBytesAsUTF8();
    auto size = 2 + indent + 1 + tag;

    for (int i = 0; i < element.getNumProperties(); ++i)
    {
        const auto name = element.getPropertyName (i);
        auto text = savedAttributeTextSize (element[name].toString());
        if (name.toString() == "value")
            text = std::max (text, maxSavedNumberBytes);

        // Any attribute may start a new line, indented past the tag.
        const auto wrap = 2 + indent + tag + 1;
        size += wrap + 1 + (std::size_t) name.toString().getNumBytesAsUTF8() + 2 + text + 1;
    }

    // "/>", or ">" with the children, a line break, the indentation and the end tag.
    size += 1 + 2 + indent + 2 + tag + 1;

    for (const auto& child : element)
        size += savedElementSizeBound (child, depth + 1);

    return size;
}

namespace
{
    struct DocumentCounts
    {
        int elements = 0;
        int attributes = 0;
        // The framework pools names: equal names share their characters.
        std::vector<const void*> names;
    };

    bool countWithinLimits (const juce::ValueTree& element,
                            int depth,
                            const XmlDocumentLimits& limits,
                            DocumentCounts& counts)
    {
        const auto attributes = element.getNumProperties();
        counts.elements += 1;
        counts.attributes += attributes;
        if (depth > limits.maxNestingDepth || counts.elements > limits.maxElements
            || counts.attributes > limits.maxAttributes || attributes > limits.maxAttributesPerElement)
            return false;

        counts.names.push_back (element.getType().getCharPointer().getAddress());
        for (int i = 0; i < attributes; ++i)
            counts.names.push_back (element.getPropertyName (i).getCharPointer().getAddress());

        for (const auto& child : element)
            if (! countWithinLimits (child, depth + 1, limits, counts))
                return false;

        return true;
    }
} // namespace

bool fitsDocumentCounts (const juce::ValueTree& element, const XmlDocumentLimits& limits)
{
    DocumentCounts counts;
    if (! countWithinLimits (element, 1, limits, counts))
        return false;

    std::sort (counts.names.begin(), counts.names.end());
    const auto distinct = std::unique (counts.names.begin(), counts.names.end()) - counts.names.begin();
    return distinct <= limits.maxDistinctNames;
}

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
