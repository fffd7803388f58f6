// Estimates of the saved form of a state tree: the bytes the framework's
// writer makes of it, and the counts that the markup scanner will check
// when it reads it back.

#include "documents/VexolundSavedSize.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace vexolund
{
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
} // namespace vexolund
