#pragma once

// The saved form of a state tree and of a preset name: how many bytes and
// names the framework's writer makes of them, and the share of the document
// limits that each may take.

#include "documents/VexolundXmlGate.h"

#include <juce_data_structures/juce_data_structures.h>

#include <cstddef>

namespace vexolund
{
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
} // namespace vexolund
