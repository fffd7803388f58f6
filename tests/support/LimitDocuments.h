#pragma once

// Outside documents at the limits of stateDocumentLimits: one generator for
// each kind of document that costs the framework most for its size, made
// just under and just over the limit it meets. The unit tests, the benchmark
// and the fuzzers' regression inputs all take their documents from here.
//
// Every document is a state of the program's own form (the root names the
// current preset, every parameter has its child with a value) around the
// family's payload, so that its saved form holds no more than it does.

#include "documents/VexolundXmlGate.h"
#include "presets/VexolundPresetManager.h"
#include "processor/VexolundParameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdio>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace vexotest::limits
{
inline constexpr auto limits = vexolund::stateDocumentLimits;

// What the frame around every payload holds: the root, and a child with
// "id" and "value" for each parameter; names Vexolund, currentPreset,
// PARAM, id and value.
inline constexpr int frameElements = 1 + (int) vexolund::numParameters;
inline constexpr int frameAttributes = 1 + 2 * (int) vexolund::numParameters;
inline constexpr int frameNames = 5;

inline const char* const presetName = "Limits";

inline std::string frame (const std::string& rootAttributes, const std::string& payload)
{
    std::string text = "<Vexolund currentPreset=\"" + std::string (presetName) + "\"" + rootAttributes + ">";
    for (const auto* id : vexolund::parameterIdsInHostOrder)
        text += "<PARAM id=\"" + std::string (id) + "\" value=\"0\"/>";
    return text + payload + "</Vexolund>";
}

// A name of a letter and six digits: the numbers count down, so that every
// new name sorts before all earlier ones.
inline std::string numberedName (char letter, int number)
{
    char name[16];
    std::snprintf (name, sizeof (name), "%c%06d", letter, number);
    return name;
}

// count empty children, each of a name of its own, in descending order.
inline std::string descendingElementNames (int count)
{
    std::string payload;
    for (int i = count; --i >= 0;)
        payload += "<" + numberedName ('n', i) + "/>";
    return frame ({}, payload);
}

// count attributes, each of a name of its own, in descending order, on as
// few children "a" as the limit on one element allows.
inline std::string distinctAttributeNames (int count)
{
    std::string payload;
    for (int i = count; i > 0;)
    {
        payload += "<a";
        for (int k = 0; k < limits.maxAttributesPerElement && i > 0; ++k)
            payload += " " + numberedName ('a', --i) + "=\"\"";
        payload += "/>";
    }
    return frame ({}, payload);
}

inline std::string manySmallElements (int count)
{
    std::string payload;
    for (int i = 0; i < count; ++i)
        payload += "<E/>";
    return frame ({}, payload);
}

// count chains of children, each reaching the depth counted from the root.
inline std::string nestedChains (int count, int depth)
{
    std::string payload;
    for (int i = 0; i < count; ++i)
    {
        for (int d = 1; d < depth; ++d)
            payload += "<n>";
        for (int d = 1; d < depth; ++d)
            payload += "</n>";
    }
    return frame ({}, payload);
}

// count attributes in all, perElement on each child "e" (the last may hold
// fewer); the same names on every child.
inline std::string attributesOnElements (int count, int perElement)
{
    std::string payload;
    for (int i = 0; i < count;)
    {
        payload += "<e";
        for (int k = 0; k < perElement && i < count; ++k, ++i)
            payload += " " + numberedName ('a', k) + "=\"\"";
        payload += "/>";
    }
    return frame ({}, payload);
}

// One attribute value of count letters on the root.
inline std::string longValue (int count) { return frame (" note=\"" + std::string ((size_t) count, 'x') + "\"", {}); }

// One attribute value on the root of count character references, the
// shortest there are: four bytes for a character.
inline std::string characterReferences (int count)
{
    std::string value;
    for (int i = 0; i < count; ++i)
        value += "&#9;";
    return frame (" note=\"" + value + "\"", {});
}

//==============================================================================
// One limit of the check, met by one family. At countAtLimit the document
// meets the limit exactly (the check accepts it); overLimit is one step
// beyond (the check refuses it). Where the saved form of the document at the
// limit does not fit, the largest document taken is smaller
// (largestTakenCount).
struct LimitCase
{
    const char* name;
    const char* limit;
    std::function<std::string (int)> document;
    int countAtLimit;
    std::function<std::string()> overLimit;

    std::string atLimit() const { return document (countAtLimit); }
};

inline void PrintTo (const LimitCase& c, std::ostream* os) { *os << c.name; }

inline int bytesLeft (const std::function<std::string (int)>& document)
{
    return (int) limits.maxBytes - (int) document (0).size();
}

inline std::vector<LimitCase> limitCases()
{
    std::vector<LimitCase> cases {
        { "descendingElementNames",
          "distinct names",
          descendingElementNames,
          limits.maxDistinctNames - frameNames,
          {} },
        { "distinctAttributeNames",
          "distinct names",
          distinctAttributeNames,
          limits.maxDistinctNames - frameNames - 1,
          {} },
        { "manySmallElements", "elements", manySmallElements, limits.maxElements - frameElements, {} },
        { "nestingRepeated",
          "nesting",
          [] (int count) { return nestedChains (count, limits.maxNestingDepth); },
          (limits.maxElements - frameElements) / (limits.maxNestingDepth - 1),
          [] { return nestedChains (1, limits.maxNestingDepth + 1); } },
        { "fullAttributeLists",
          "attributes on one element",
          [] (int count)
          { return attributesOnElements (count * limits.maxAttributesPerElement, limits.maxAttributesPerElement); },
          (limits.maxAttributes - frameAttributes) / limits.maxAttributesPerElement,
          []
          { return attributesOnElements (limits.maxAttributesPerElement + 1, limits.maxAttributesPerElement + 1); } },
        { "attributesInAll",
          "attributes in all",
          [] (int count) { return attributesOnElements (count, limits.maxAttributesPerElement); },
          limits.maxAttributes - frameAttributes,
          {} },
        { "longValue", "bytes", longValue, bytesLeft (longValue), {} },
        { "characterReferences", "bytes", characterReferences, bytesLeft (characterReferences) / 4, {} },
    };

    for (auto& c : cases)
        if (! c.overLimit)
            c.overLimit = [document = c.document, count = c.countAtLimit + 1] { return document (count); };

    return cases;
}

// Far beyond every limit: the names that would cost the framework's name
// pool quadratic time (1.5 MB), which the check must refuse at once.
inline std::string farBeyondTheLimits() { return descendingElementNames (150000); }

//==============================================================================
// Whether the program takes the document, as a host state or a preset file:
// the check accepts it and the saved form of its tree fits.
inline bool isTaken (const std::string& text)
{
    const auto xml = vexolund::parseCheckedXml (text.data(), text.size());
    return xml != nullptr && VexolundPresetManager::isSavableTree (vexolund::treeFromCheckedXml (*xml));
}

// The largest count, up to the one at the limit, whose document is taken.
inline int largestTakenCount (const LimitCase& c)
{
    if (isTaken (c.atLimit()))
        return c.countAtLimit;

    int taken = 0, refused = c.countAtLimit;
    while (refused - taken > 1)
    {
        const int middle = taken + (refused - taken) / 2;
        (isTaken (c.document (middle)) ? taken : refused) = middle;
    }
    return taken;
}

// The framework's host state around a text: the magic "VC2!", the length,
// the text and a terminating zero.
inline juce::MemoryBlock hostStateOf (const std::string& text)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt ((int) text.size());
    out.write (text.data(), text.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}
} // namespace vexotest::limits
