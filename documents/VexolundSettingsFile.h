#pragma once

// The standalone app's settings file (~/.config/Vexolund.settings): JUCE's
// PropertiesFile in its XML form, as JUCE's plug-in holder fills it. The file
// is outside input like a state file: it is checked before JUCE's reader sees
// it, and what the program writes into it is kept to what it reads back.

#include "documents/VexolundXmlGate.h"

#include <juce_data_structures/juce_data_structures.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <memory>

namespace vexolund
{
//==============================================================================
// Limits, all derived from what the program itself writes. JUCE writes each
// value as <VALUE name="..." val="..."/>, or, when the value is an XML text,
// with that element inside the VALUE. Each value has limits for the document
// that holds it alone (the declaration, <PROPERTIES>, and its <VALUE>); the
// whole file's limits are their sum, since a file of several values holds
// their VALUE elements once each and the wrapping once.

// The declaration, the root's tags, line breaks and the VALUE tag with its
// name, around one value's text: under 120 bytes, rounded up.
inline constexpr std::size_t settingsValueWrappingBytes = 256;

// The XML text of an audio device setup ("audioSetup"), as JUCE's device
// manager writes it: one DEVICESETUP element with at most nine attributes
// (device type and names, rate, block size, channels, MIDI output) and one
// MIDIINPUT child (name, identifier) for every MIDI input that was ever
// enabled. 128 MIDI inputs at 128 bytes each fill 16 KiB; the text of a
// setup with a few devices is under 1 KiB. Its 13 names, two levels and
// nine attributes an element get room to spare. JUCE parses this text
// again when it opens the devices, so it is checked on its own too.
inline constexpr int maxSettingsMidiInputs = 128;
inline constexpr XmlDocumentLimits deviceSetupDocumentLimits {
    16 * 1024, 1 + maxSettingsMidiInputs, 9 + 2 * maxSettingsMidiInputs, 32, 4, 16
};

// A saved state: the host state's text within stateDocumentLimits, inside
// the 8 bytes of JUCE's header and a closing NUL.
inline constexpr std::size_t maxSettingsHostStateBytes = stateDocumentLimits.maxBytes + 9;

// JUCE's MemoryBlock::toBase64Encoding of n bytes: the decimal count, a dot,
// and one character for every six bits.
constexpr std::size_t base64EncodingSize (std::size_t n)
{
    std::size_t digits = 1;
    for (auto v = n; v >= 10; v /= 10)
        ++digits;
    return digits + 1 + (8 * n + 5) / 6;
}

// The system's path limit: 4096 bytes with the closing NUL.
inline constexpr std::size_t maxSettingsPathBytes = 4095;

// The limits of the document that holds one value of the given text size
// (as JUCE writes it) in its "val" attribute.
constexpr XmlDocumentLimits settingsAttributeValueLimits (std::size_t savedTextBytes)
{
    return { settingsValueWrappingBytes + savedTextBytes, 2, 2, 4, 2, 2 };
}

struct SettingsValueKind
{
    const char* key;
    XmlDocumentLimits savedLimits; // of the document holding this value alone
};

// Every value that JUCE's plug-in holder and window keep in the file; the
// program writes no others.
inline constexpr std::array<SettingsValueKind, 6> settingsValueKinds { {
    // The device setup's element inside the VALUE, two levels down: JUCE
    // indents every element and wraps long attribute lists. For the
    // program's own setup that is under 20 bytes an element and 22 bytes an
    // attribute (short tags, two levels): under 9 KiB at the counts above.
    { "audioSetup",
      { deviceSetupDocumentLimits.maxBytes + 16 * 1024 + settingsValueWrappingBytes,
        2 + deviceSetupDocumentLimits.maxElements,
        1 + deviceSetupDocumentLimits.maxAttributes,
        4 + deviceSetupDocumentLimits.maxDistinctNames,
        2 + deviceSetupDocumentLimits.maxNestingDepth,
        deviceSetupDocumentLimits.maxAttributesPerElement } },
    // The host state, in base64: its characters are all written as they are.
    { "filterState", settingsAttributeValueLimits (base64EncodingSize (maxSettingsHostStateBytes)) },
    // The state file chosen last (the file chooser opens at it next time):
    // a path, every byte of which the writer may escape into six ("&quot;").
    { "lastStateFile", settingsAttributeValueLimits (6 * maxSettingsPathBytes) },
    // A flag and the window's position: numbers of at most 11 characters.
    { "shouldMuteInput", settingsAttributeValueLimits (32) },
    { "windowX", settingsAttributeValueLimits (32) },
    { "windowY", settingsAttributeValueLimits (32) },
} };

// Counts add up; depth and attributes per element are those of the deepest
// and widest value.
constexpr XmlDocumentLimits settingsFileLimits()
{
    XmlDocumentLimits sum { 0, 0, 0, 0, 0, 0 };
    for (const auto& kind : settingsValueKinds)
    {
        const auto& l = kind.savedLimits;
        sum.maxBytes += l.maxBytes;
        sum.maxElements += l.maxElements;
        sum.maxAttributes += l.maxAttributes;
        sum.maxDistinctNames += l.maxDistinctNames;
        sum.maxNestingDepth = std::max (sum.maxNestingDepth, l.maxNestingDepth);
        sum.maxAttributesPerElement = std::max (sum.maxAttributesPerElement, l.maxAttributesPerElement);
    }
    return sum;
}

// The whole settings file: about 143 KiB, most of it the largest host state.
inline constexpr XmlDocumentLimits settingsDocumentLimits = settingsFileLimits();

//==============================================================================
// The options of the app's settings file: ~/.config/Vexolund.settings, XML.
juce::PropertiesFile::Options settingsFileOptions();

struct OpenedSettings
{
    // Never null. Its values are always ones that the file reads back with:
    // a value that would not (a chosen path that is not well-formed UTF-8,
    // a device setup beyond its limits) is dropped when it is set.
    std::unique_ptr<juce::PropertiesFile> settings;

    // Where a refused file was moved, or no file when it was not moved.
    juce::File setAside;

    // One line for the user when the file was refused, else empty.
    juce::String notice;
};

// Opens the settings file of the options before anything of JUCE reads it.
// The file is refused when it cannot be read whole, fails the input check
// (settingsDocumentLimits), is not a settings file to JUCE, or holds a value
// that the program would not write (another key, a device setup that fails
// its own check, text that does not fit its limits). A refused file is never
// deleted or rewritten: it is renamed to "<name>.damaged", or
// "<name>.damaged-2", "-3", ... up to "-99", the first name that is free,
// and the settings start from defaults. When no name is free or the rename
// fails, the file stays where it is and the settings are not saved at all.
// A "filterState" whose announced size its text could not hold is dropped
// (JUCE's decoder would allocate whatever it announces).
OpenedSettings openSettingsFile (const juce::PropertiesFile::Options& options = settingsFileOptions());
} // namespace vexolund
