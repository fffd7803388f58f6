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
// milliseconds to restore, save and compare (the table in the README). Each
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

// Whether the bytes are well-formed UTF-8 (shortest forms, no surrogates,
// nothing above U+10FFFF, nothing cut off), of any characters but NUL: text
// that the framework writes into a document in a form that reads back.
bool isWellFormedUtf8 (const void* data, std::size_t size) noexcept;

// The same of a string's bytes as they stand, up to its terminating zero:
// text from a file name or a file chooser holds whatever bytes the system
// gave, and the framework's own byte count decodes them first (stopping
// early at a lone continuation byte).
bool isWellFormedUtf8 (const juce::String& text) noexcept;

// A file's bytes, or nothing when it is no regular file (a folder, a FIFO, a
// socket, a device; a link counts as what it leads to), cannot be read whole
// or holds more than maxBytes. Never blocks on opening, and never reads more
// than one byte beyond the limit, however large the file.
std::optional<juce::MemoryBlock> readFileAtMost (const juce::File& file, std::size_t maxBytes);

//==============================================================================
// What the program writes must read back. The framework's writer escapes
// text (a " becomes six bytes, any character beyond ASCII a numeric
// reference of up to ten), and a preset file indents each element and wraps
// long attribute lists, so a document grows when it is saved. The state
// tree and the preset name each get a share of the byte limit, and a tree is
// taken only when its saved form fits its share.

// The bytes that text takes as an attribute value in the framework's writer.
std::size_t savedAttributeTextSize (const juce::String& text);

// At least as many bytes as the element takes, with all it holds, at a depth
// (the root at 0) in either form the program writes it: the host state's
// single line or the preset file's indented, wrapped lines. A "value" is
// counted at the length of the longest number the program writes, since
// the program writes its own number there.
std::size_t savedElementSizeBound (const juce::ValueTree& element, int depth = 0);

// Whether the element, written as a document with all it holds, stays within
// the limits' counts: elements, attributes in all and on one element,
// distinct names and nesting.
bool fitsDocumentCounts (const juce::ValueTree& element, const XmlDocumentLimits& limits = stateDocumentLimits);

// The longest preset name: a path below the preset folder is shorter than
// the system's path limit of 4096 bytes.
inline constexpr std::size_t maxPresetNameBytes = 4095;

// The longest preset name as the writer escapes it: up to six bytes a byte.
inline constexpr std::size_t maxSavedPresetNameTextBytes = 6 * maxPresetNameBytes;

// The host state's "currentPreset" attribute at its longest: a blank, the
// name, =, the quotes around the escaped name.
inline constexpr std::size_t maxSavedPresetNameBytes = sizeof (" currentPreset=\"\"") - 1 + maxSavedPresetNameTextBytes;

// The XML declaration and line breaks around the root, in either form.
inline constexpr std::size_t savedDeclarationBytes = 64;

// The share of the state tree: with the name and the declaration, the saved
// document stays within stateDocumentLimits.maxBytes.
inline constexpr std::size_t maxSavedTreeBytes =
    stateDocumentLimits.maxBytes - maxSavedPresetNameBytes - savedDeclarationBytes;

// A decimal number: optional blanks, an optional sign, digits with an
// optional fraction (at least one digit in all), an optional exponent of
// any length, optional blanks. Nothing else ("nan", "inf", hex, trailing
// text, an empty text) is a number. An exponent too large for a double
// gives an infinity of the number's sign, one too small gives zero.
std::optional<double> readDecimalNumber (const char* text, std::size_t size) noexcept;
} // namespace vexolund
