#pragma once

// The gate in front of the framework's XML parser for documents that come
// from outside the program: host states (a state file, the settings file)
// and preset files. The framework's parser trusts its input; these functions
// make sure that it only ever sees a small, strict kind of XML.

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <cstddef>
#include <memory>

namespace vexolund
{
// What one outside document may hold. The framework pays for a document far
// more than its size suggests: every distinct element or attribute name goes
// into one global sorted name pool, whose insertions cost time in proportion
// to the names already there; every element and attribute becomes a few heap
// objects; the editor copies and compares the whole state tree ten times a
// second. These counts bound all of that before the framework builds anything.
struct XmlDocumentLimits
{
    std::size_t maxBytes;
    int maxElements;
    int maxAttributes; // in the whole document
    int maxDistinctNames; // element and attribute names together
    int maxNestingDepth; // the framework's reader and tree building recurse
    int maxAttributesPerElement;
};

// Host states and preset files. The program's own are under 1 KiB, with 11
// elements and 21 attributes. A document at these limits costs at most a few
// milliseconds to restore, save and compare (the table in docs/performance.md). Each
// attribute costs the framework about a microsecond every time the state is
// read, copied or written: under a limit of 4096 attributes, the 2800 whose
// saved form still fitted took 10 to 12 ms, so the limit is 1024.
inline constexpr XmlDocumentLimits stateDocumentLimits { 64 * 1024, 1024, 1024, 512, 64, 256 };

// Kept as names of their own: tests and fuzzers build documents at the limits.
inline constexpr int maxXmlNestingDepth = stateDocumentLimits.maxNestingDepth;
inline constexpr int maxXmlAttributesPerElement = stateDocumentLimits.maxAttributesPerElement;

// Whether raw bytes are a document that the framework's parser may read.
// Accepted: strict UTF-8 (no overlong forms, no surrogates, nothing cut off)
// after an optional byte-order mark, without NUL or other control characters
// than tab, LF and CR; an optional leading XML declaration; one root element
// with matching end tags; ASCII element and attribute names; attributes
// quoted with " or ', each name once per element; text, comments and CDATA
// sections; the five predefined entities and numeric character references of
// a Unicode scalar value other than 0; no more than the limits allow.
// Refused, besides anything malformed: a DOCTYPE, any other processing
// instruction, an unknown entity, a lone or unterminated "&".
// One pass, linear in the size (the distinct names are counted by sorting
// at most maxElements + maxAttributes of them), and safe on any bytes.
bool isAcceptableXmlDocument (const void* data,
                              std::size_t size,
                              const XmlDocumentLimits& limits = stateDocumentLimits) noexcept;

// The root element of the document in the bytes, or null when the check
// above refuses them or the framework's parser finds no element.
std::unique_ptr<juce::XmlElement>
    parseCheckedXml (const void* data, std::size_t size, const XmlDocumentLimits& limits = stateDocumentLimits);

// A tree of the element, like juce::ValueTree::fromXml, but every attribute
// stays the text it was: the framework's "base64:" attributes are not
// decoded (their count and payload are not to be trusted), so they come back
// out exactly as they came in. Text elements are skipped.
juce::ValueTree treeFromCheckedXml (const juce::XmlElement& element);
} // namespace vexolund
