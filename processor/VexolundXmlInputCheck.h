#pragma once

// The gate in front of the framework's XML and string code for documents that
// come from outside the program: host states (a state file, the settings
// file) and preset files. The framework's parser trusts its input; these
// functions make sure that it only ever sees a small, strict kind of XML.

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <cstddef>
#include <memory>
#include <optional>

namespace vexolund
{
// Deeper nesting or more attributes on one element than a state document
// could ever need: refused, so that the framework's recursive reader and the
// tree built from it stay small.
inline constexpr int maxXmlNestingDepth = 256;
inline constexpr int maxXmlAttributesPerElement = 256;

// Whether raw bytes are a document that the framework's parser may read.
// Accepted: strict UTF-8 (no overlong forms, no surrogates, nothing cut off)
// after an optional byte-order mark, without NUL or other control characters
// than tab, LF and CR; an optional leading XML declaration; one root element
// with matching end tags; ASCII element and attribute names; attributes
// quoted with " or ', each name once per element; text, comments and CDATA sections; the five predefined entities
// and numeric character references of a Unicode scalar value other than 0.
// Refused, besides anything malformed: a DOCTYPE, any other processing
// instruction, an unknown entity, a lone or unterminated "&".
// Linear in the size and safe on any bytes.
bool isAcceptableXmlDocument (const void* data, std::size_t size) noexcept;

// The root element of the document in the bytes, or null when the check
// above refuses them or the framework's parser finds no element.
std::unique_ptr<juce::XmlElement> parseCheckedXml (const void* data, std::size_t size);

// A tree of the element, like juce::ValueTree::fromXml, but every attribute
// stays the text it was: the framework's "base64:" attributes are not
// decoded (their count and payload are not to be trusted), so they come back
// out exactly as they came in. Text elements are skipped.
juce::ValueTree treeFromCheckedXml (const juce::XmlElement& element);

// A decimal number: optional blanks, an optional sign, digits with an
// optional fraction (at least one digit in all), an optional exponent of
// any length, optional blanks. Nothing else ("nan", "inf", hex, trailing
// text, an empty text) is a number. An exponent too large for a double
// gives an infinity of the number's sign, one too small gives zero.
std::optional<double> readDecimalNumber (const char* text, std::size_t size) noexcept;
} // namespace vexolund
