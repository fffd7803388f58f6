// The markup scanner in front of the framework's XML parser, and the limits
// it holds outside documents to. See VexolundXmlGate.h.

#include "documents/VexolundXmlGate.h"

#include "documents/VexolundUtf8.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

namespace vexolund
{
namespace
{
    using Byte = unsigned char;

    bool isXmlSpace (Byte c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
    bool isAsciiLetter (Byte c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    bool isDigit (Byte c) { return c >= '0' && c <= '9'; }

    // Returns -1 for any byte that is not a hex digit, which is how the hex loop in reference()
    // knows to stop.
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

    // Strict UTF-8 of characters that XML allows raw: control characters
    // other than tab, LF and CR (NUL among them) and the non-characters U+FFFE
    // and U+FFFF are refused.
    bool isStrictUtf8Text (const Byte* p, std::size_t n) noexcept
    {
        // Each pass decodes one whole sequence and steps by its length, so a cut-off or overlong
        // sequence such as C0 80 ends the check with a length of 0.
        for (std::size_t i = 0; i < n;)
        {
            const auto sequence = decodeUtf8 (p + i, n - i);
            const auto c = sequence.codePoint;

            // A code point of 0 also fails the below-0x20 test, so NUL is refused here without a
            // separate check.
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
        // The limits are held by reference, so the object passed in must outlive the scanner;
        // isAcceptableXmlDocument builds it and uses it within one expression.
        MarkupScanner (const Byte* data, std::size_t size, const XmlDocumentLimits& limitsToUse)
            : p (data), end (data + size), limits (limitsToUse)
        {
        }

        // The order is fixed: BOM, optional declaration, comments and space, exactly one root,
        // more comments and space, then the end of input; names are counted last because every tag
        // and attribute adds to them.
        bool document()
        {
            if (startsWith ("\xef\xbb\xbf"))
                p += 3;

            // The declaration is only taken when "<?xml" is followed by space or "?"; "<?xmlfoo"
            // falls through and is then refused by element(), because "?" cannot start a name.
            if (startsWith ("<?xml") && end - p > 5 && (isXmlSpace (p[5]) || p[5] == '?') && ! xmlDeclaration())
                return false;

            if (! miscellany())
                return false;

            if (p == end || *p != '<' || ! element())
                return false;

            // Anything but space or comments after the root leaves p short of end and refuses the
            // document.
            return miscellany() && p == end && distinctNamesWithinLimit();
        }

    private:
        bool startsWith (const char* s) const
        {
            const auto length = std::strlen (s);
            // p never passes end, so the cast is non-negative, and the length test keeps memcmp
            // inside the input.
            return (std::size_t) (end - p) >= length && std::memcmp (p, s, length) == 0;
        }

        bool skipSpace()
        {
            const auto* start = p;
            while (p < end && isXmlSpace (*p))
                ++p;
            // Reports whether any space was skipped; startTag relies on this to require space
            // before every attribute, so <a b="1"c="2"> is refused.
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
            // On a bad first character p stays where it was; the view points into the input and is
            // valid only as long as those bytes are.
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
            // Skips the "&"; each predefined entity below is matched together with its ";".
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

            // Only a lowercase "x" starts a hex reference: in "&#X41;" the "X" is not a digit, so
            // digits stays 0 and the reference is refused.
            if (p < end && *p == 'x')
            {
                for (++p; p < end && hexValue (*p) >= 0; ++p)
                {
                    // Capping the digits before each multiply keeps the value under 2^32 for hex
                    // and under 10^12 for decimal, so the 64-bit value never overflows; leading
                    // zeros count too, so "&#x000000041;" (nine digits) is refused.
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

            // The ";" must follow the digits directly; "&#65" at the end of a value or followed by
            // a space is refused.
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
                // A raw "<" inside a quoted value is refused, as XML requires.
                if (*p == '<')
                    return false;
                if (*p == '&')
                {
                    if (! reference())
                        return false;
                    // reference() has already moved p past the ";", so the loop must not step
                    // again.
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
            // Depth is checked before the tag is opened, so even an empty-element tag at depth
            // maxNestingDepth + 1 is refused; numElements is raised first, so with maxElements 2
            // the third start tag makes it 3 and fails.
            if ((int) open.size() >= limits.maxNestingDepth || ++numElements > limits.maxElements)
                return false;

            ++p;
            std::string_view tag;
            if (! name (tag))
                return false;
            // Every name is kept, repeats included; distinctNamesWithinLimit sorts them once the
            // walk is done.
            names.push_back (tag);

            // The list is reused for each element: clearing it keeps its storage.
            attributeNames.clear();

            for (;;)
            {
                const bool spaced = skipSpace();
                if (p == end)
                    return false;

                if (*p == '>')
                {
                    ++p;
                    // Only a tag closed with ">" goes on the stack of open elements; "/>" closes
                    // the element at once.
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
                // An attribute needs space before it and a valid name; anything else here, such as
                // a stray quote, refuses the tag.
                if (! spaced || ! name (attribute))
                    return false;
                // Both counts are checked before the new name is added: with
                // maxAttributesPerElement 2, the third attribute of an element is refused.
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
            // After sorting, a repeated name sits next to its twin, so a="1" a="2" on one element
            // is found and refused.
            return std::adjacent_find (attributeNames.begin(), attributeNames.end()) == attributeNames.end();
        }

        bool endTag()
        {
            // The caller has already matched "</"; space is allowed after the name, before ">".
            p += 2;
            std::string_view tag;
            if (! name (tag))
                return false;
            skipSpace();
            if (p == end || *p != '>')
                return false;
            ++p;

            // The end tag must close the innermost open element; a mismatched or extra end tag
            // refuses the document.
            if (open.empty() || open.back() != tag)
                return false;
            open.pop_back();
            return true;
        }

        bool comment()
        {
            // Starts past "<!--" and stops at the first "--", which must be followed by ">"; a
            // comment that never ends runs out of bytes and is refused.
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
            // Starts past "<![CDATA[" (9 bytes); the content is taken as it stands up to the first
            // "]]>".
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
            // For an empty-element root, such as "<a/>", nothing is pushed, so the loop below
            // never runs.
            if (! startTag())
                return false;

            while (! open.empty())
            {
                if (p == end)
                    return false;

                if (*p == '<')
                {
                    bool ok = false;
                    // "</", "<!--" and "<![CDATA[" are tested before the general "<!" and "<?",
                    // which would otherwise catch comments and CDATA as well.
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
                    // Every "&" in text must be a whole reference; a lone "&" refuses the
                    // document.
                    if (! reference())
                        return false;
                }
                else if (startsWith ("]]>"))
                {
                    // "]]>" is not allowed in plain text, only as the end of a CDATA section.
                    return false;
                }
                else
                {
                    // Other bytes are plain text; the UTF-8 check has already been done, and every
                    // markup character is ASCII, so stepping by bytes cannot misread one.
                    ++p;
                }
            }

            return true;
        }

        // name = "value" for the declaration's pseudo-attributes.
        bool pseudoAttribute (const char* attributeName, std::string_view& value)
        {
            // The name is matched as a prefix, so "versionx" is refused only when the "=" test
            // below fails at the "x".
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
            // Needs "1." and at least one digit after it: "1.0" and "1.10" pass, while "1." and
            // "2.0" do not.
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
            // document() has already checked the byte after "<?xml"; when it is "?", skipSpace
            // finds nothing, so "<?xml?>" is refused.
            p += 5;
            std::string_view value;

            if (! skipSpace() || ! pseudoAttribute ("version", value) || ! isVersion (value))
                return false;

            // The space that comes before each optional pseudo-attribute is tracked, so standalone
            // before encoding leaves "encoding" where "?>" is expected, and the declaration is
            // refused.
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
            // The views are compared by content, so equal names from different places in the input
            // count once.
            std::sort (names.begin(), names.end());
            const auto distinct = std::unique (names.begin(), names.end()) - names.begin();
            return distinct <= limits.maxDistinctNames;
        }

        const Byte* p;
        const Byte* const end;
        // A reference to the caller's limits; see the constructor.
        const XmlDocumentLimits& limits;
        int numElements = 0;
        int numAttributes = 0;
        // Names of the elements still open, innermost last; endTag matches against its back.
        std::vector<std::string_view> open;
        std::vector<std::string_view> attributeNames;
        std::vector<std::string_view> names;
    };
} // namespace

bool isAcceptableXmlDocument (const void* data, std::size_t size, const XmlDocumentLimits& limits) noexcept
{
    // Null, empty or oversized input is refused before any byte is read.
    if (data == nullptr || size == 0 || size > limits.maxBytes)
        return false;

    const auto* bytes = static_cast<const Byte*> (data);

    // This pass comes first, so the scanner can take for granted that there is no NUL, no other
    // refused control character and no broken sequence.
    if (! isStrictUtf8Text (bytes, size))
        return false;

    try
    {
        // Each call builds a fresh scanner, so no counts or names carry over from one document to
        // the next.
        return MarkupScanner (bytes, size, limits).document();
    }
    catch (...) // only an allocation of the scanner's small lists can throw
    {
        return false;
    }
}

std::unique_ptr<juce::XmlElement> parseCheckedXml (const void* data, std::size_t size, const XmlDocumentLimits& limits)
{
    // The size must fit in an int for String::fromUTF8's length argument.
    if (size > (std::size_t) std::numeric_limits<int>::max() || ! isAcceptableXmlDocument (data, size, limits))
        return {};

    const auto* text = static_cast<const char*> (data);
    // The gate accepts a byte-order mark, but it is removed here so that only the document's own
    // text reaches the parser.
    if (size >= 3 && std::memcmp (text, "\xef\xbb\xbf", 3) == 0)
    {
        text += 3;
        size -= 3;
    }

    // getDocumentElement gives null when the parser finds no element, and that is passed on as it
    // stands.
    return juce::XmlDocument (juce::String::fromUTF8 (text, (int) size)).getDocumentElement();
}

juce::ValueTree treeFromCheckedXml (const juce::XmlElement& element)
{
    juce::ValueTree tree (element.getTagName());

    // Each value is set from the attribute's text as it stands, so a "base64:" prefix remains part
    // of the string.
    for (int i = 0; i < element.getNumAttributes(); ++i)
        tree.setProperty (element.getAttributeName (i), element.getAttributeValue (i), nullptr);

    // The recursion goes as deep as the element tree; for elements from parseCheckedXml, that
    // depth is bounded by maxNestingDepth.
    for (const auto* child : element.getChildIterator())
        if (! child->isTextElement())
            tree.appendChild (treeFromCheckedXml (*child), nullptr);

    return tree;
}
} // namespace vexolund
