// The app's settings file: a file the check or JUCE refuses is moved aside
// byte for byte and never replaced, the settings then start empty; what the
// program writes reads back whole, also at the largest values it writes;
// values that would not read back are dropped when they are set.

#include "documents/VexolundSettingsFile.h"
#include "processor/VexolundAudioProcessor.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <string>

namespace
{
using namespace vexolund;

// The setup that JUCE's device manager writes, with a number of MIDI inputs
// of the given name length.
std::unique_ptr<juce::XmlElement> deviceSetup (int midiInputs, int nameLength = 40)
{
    // The nested setup that the settings file must carry whole. Its attributes hold a quote, an
    // ampersand and angle brackets, so the writer's escaping inside the nested element is part of
    // every round trip.
    auto setup = std::make_unique<juce::XmlElement> ("DEVICESETUP");
    setup->setAttribute ("deviceType", "ALSA");
    setup->setAttribute ("audioOutputDeviceName", "HDA Intel PCH, ALC3246 Analog; Front output / input");
    setup->setAttribute ("audioInputDeviceName", "USB Audio \"Bass\" & Co <2>");
    setup->setAttribute ("audioDeviceRate", 48000.0);
    setup->setAttribute ("audioDeviceBufferSize", 512);
    setup->setAttribute ("audioDeviceInChans", "11");
    setup->setAttribute ("audioDeviceOutChans", "11");
    setup->setAttribute ("defaultMidiOutput", "Midi Through Port-0");
    setup->setAttribute ("defaultMidiOutputDevice", "14-0");

    // Each name is nameLength - 4 letters followed by the four digits of 1000 + i. With the
    // default 40 and i = 0, that is 36 "m" and "1000": exactly 40 characters. This stays true
    // while i is below 9000 and needs nameLength of at least 4. The identifiers 20-0, 21-0 and so
    // on differ between inputs.
    for (int i = 0; i < midiInputs; ++i)
    {
        auto* input = setup->createNewChildElement ("MIDIINPUT");
        input->setAttribute ("name", juce::String::repeatedString ("m", nameLength - 4) + juce::String (1000 + i));
        input->setAttribute ("identifier", juce::String (20 + i) + "-0");
    }
    return setup;
}

// A text of raw bytes, kept as they are whether they are UTF-8 or not, as
// JUCE keeps a file name it read from the system.
juce::String rawText (const std::string& bytes) { return juce::String::fromUTF8 (bytes.data(), (int) bytes.size()); }

// The file's bytes as a string. A missing file leaves the block empty, so it compares as "".
std::string bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return std::string (static_cast<const char*> (block.getData()), block.getSize());
}

class SettingsFileTest : public ::testing::Test
{
protected:
    // The path where openSettingsFile is expected to look, below the temporary home that each
    // fixture owns.
    juce::File settingsFile() const { return home.getFolder().getChildFile (".config/Vexolund.settings"); }

    // Aside names as the code under test numbers them: 1 has no suffix and later ones get "-n".
    // For example, asideFile (3) is "Vexolund.settings.damaged-3".
    juce::File asideFile (int n) const
    {
        return settingsFile().getSiblingFile ("Vexolund.settings.damaged"
                                              + (n == 1 ? juce::String() : "-" + juce::String (n)));
    }

    // Writes exactly these bytes. The file is deleted first because the output stream writes after
    // whatever the file already holds. Unlike replaceWithData, an empty string still leaves an
    // empty file. deleteFile also succeeds when there is no file.
    void writeSettings (const std::string& bytes)
    {
        // (replaceWithData removes the file when there are no bytes.)
        settingsFile().getParentDirectory().createDirectory();
        ASSERT_TRUE (settingsFile().deleteFile());
        juce::FileOutputStream out (settingsFile());
        ASSERT_TRUE (out.openedOk() && out.write (bytes.data(), bytes.size()));
    }

    // Opens, expecting the file to be accepted.
    std::unique_ptr<juce::PropertiesFile> openAccepted()
    {
        // An accepted file gives no notice and no aside path; the settings are moved out of the
        // result.
        auto opened = openSettingsFile();
        EXPECT_TRUE (opened.notice.isEmpty()) << opened.notice;
        EXPECT_EQ (opened.setAside.getFullPathName(), "");
        return std::move (opened.settings);
    }

    // The values as the program writes them: those of JUCE's plug-in holder
    // and window, and the processor's host state. With no device open, the
    // holder stores the device manager's empty state: an empty "audioSetup".
    static void setProgramValues (juce::PropertiesFile& settings, bool withDevice = true)
    {
        // A null element stores an empty "audioSetup", which still counts as a key: with or
        // without a device there are six values.
        settings.setValue ("audioSetup", withDevice ? deviceSetup (2).get() : nullptr);
        settings.setValue ("shouldMuteInput", false);
        // The processor's state as a host would save it, kept in the settings as base64 text.
        VexolundAudioProcessor processor;
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        settings.setValue ("filterState", state.toBase64Encoding());
        // A path whose quotes, ampersand and angle brackets the writer must escape and the reader
        // must restore.
        settings.setValue ("lastStateFile", "/home/someone/States/Bass \"live\" & <loud>.state");
        settings.setValue ("windowX", 120);
        settings.setValue ("windowY", -40);
    }

    // The description lists every key with its value, so any lost, added or altered value makes
    // the texts differ.
    static void expectSameValues (juce::PropertiesFile& a, juce::PropertiesFile& b)
    {
        EXPECT_EQ (a.getAllProperties().getDescription(), b.getAllProperties().getDescription());
    }

    vexotest::ScopedTempHome home;
};

//==============================================================================
TEST_F (SettingsFileTest, WhatTheProgramWritesReadsBackAndStays)
{
    for (const bool withDevice : { true, false })
    {
        SCOPED_TRACE (withDevice ? "with a device" : "with default settings (no device)");
        // Each pass starts without a file, so the file opens empty and the first save creates it.
        settingsFile().deleteFile();
        {
            auto settings = openAccepted();
            EXPECT_EQ (settings->getAllProperties().size(), 0);
            EXPECT_EQ (settings->getFile().getFullPathName(), settingsFile().getFullPathName());
            setProgramValues (*settings, withDevice);
            EXPECT_EQ (settings->getAllProperties().size(), 6) << "a value the program writes was dropped";
            ASSERT_TRUE (settings->save());
        }

        const auto written = bytesOf (settingsFile());
        auto settings = openAccepted();
        // Expected values built in memory with the same options, never saved, so the comparison
        // shows what reading back lost or changed.
        juce::PropertiesFile expected (juce::File(), settingsFileOptions());
        setProgramValues (expected, withDevice);
        expectSameValues (*settings, expected);

        auto setup = settings->getXmlValue ("audioSetup");
        if (withDevice)
        {
            ASSERT_NE (setup, nullptr);
            EXPECT_TRUE (setup->isEquivalentTo (deviceSetup (2).get(), false));
        }
        else
        {
            // An empty "audioSetup" reads back as no element, but its key is still there.
            EXPECT_EQ (setup, nullptr);
            EXPECT_TRUE (settings->containsKey ("audioSetup"));
        }

        // A second save must reproduce the first file byte for byte, so reading and writing again
        // neither grows nor changes it, and nothing is set aside.
        ASSERT_TRUE (settings->save());
        EXPECT_EQ (bytesOf (settingsFile()), written);
        EXPECT_FALSE (asideFile (1).exists());
    }
}

// The limits fit the largest values the program writes, all at once: a host
// state at its limit, a path that escapes to six bytes a byte, a device
// setup with every MIDI input it may list.
TEST_F (SettingsFileTest, TheLargestValuesTheProgramWritesReadBack)
{
    // Random bytes with a fixed seed give the same state in every run, and base64 cannot shorten
    // them.
    juce::MemoryBlock state (maxSettingsHostStateBytes);
    std::mt19937 random (7);
    for (size_t i = 0; i < state.getSize(); ++i)
        state[i] = (char) random();

    // Names of 80 characters and every input allowed. The assertion makes sure that the setup
    // given to the settings is one that its own byte limit must accept.
    const auto setup = deviceSetup (maxSettingsMidiInputs, 80);
    ASSERT_LE ((size_t) setup->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()).length(),
               deviceSetupDocumentLimits.maxBytes);

    {
        auto settings = openAccepted();
        settings->setValue ("audioSetup", setup.get());
        settings->setValue ("shouldMuteInput", true);
        settings->setValue ("filterState", state.toBase64Encoding());
        // A path of maxSettingsPathBytes bytes in which every byte after the first is a quote,
        // which the writer turns into six bytes.
        settings->setValue ("lastStateFile", "/" + juce::String::repeatedString ("\"", (int) maxSettingsPathBytes - 1));
        // The smallest int has the longest decimal text, "-2147483648", 11 characters.
        settings->setValue ("windowX", std::numeric_limits<int>::min());
        settings->setValue ("windowY", std::numeric_limits<int>::min());
        EXPECT_EQ (settings->getAllProperties().size(), 6) << "a value the program writes was dropped";
        ASSERT_TRUE (settings->save());
    }

    auto settings = openAccepted();
    EXPECT_EQ (settings->getAllProperties().size(), 6);
    juce::MemoryBlock restored;
    ASSERT_TRUE (restored.fromBase64Encoding (settings->getValue ("filterState")));
    EXPECT_EQ (restored, state);
    EXPECT_TRUE (settings->getXmlValue ("audioSetup")->isEquivalentTo (setup.get(), false));
}

//==============================================================================
struct RefusedFile
{
    const char* what;
    std::string bytes;
};

// Lets the test framework name each case by its description in its output.
void PrintTo (const RefusedFile& c, std::ostream* os) { *os << c.what; }

// Two values that are accepted on their own, so each refused case built with settingsWith differs
// from a good file only by what it adds.
const std::string goodValues = "  <VALUE name=\"audioSetup\">\r\n    <DEVICESETUP deviceType=\"ALSA\" "
                               "audioOutputDeviceName=\"Out\" audioInputDeviceName=\"In\"/>\r\n  </VALUE>\r\n"
                               "  <VALUE name=\"shouldMuteInput\" val=\"0\"/>\r\n";

std::string settingsWith (const std::string& values)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PROPERTIES>\r\n" + goodValues + values
           + "</PROPERTIES>\r\n";
}

// The text goes in as it stands, so callers pass markup already escaped, as in "&lt;".
std::string valueText (const std::string& key, const std::string& text)
{
    return "  <VALUE name=\"" + key + "\" val=\"" + text + "\"/>\r\n";
}

// A fixed seed gives the same 3000 bytes in every run.
std::string garbage (size_t size)
{
    std::mt19937 random (11);
    std::string bytes (size, 0);
    for (auto& b : bytes)
        b = (char) random();
    return bytes;
}

// Count MIDIINPUT elements, each with its own identifier, with no line breaks between them.
std::string midiInputs (int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "<MIDIINPUT name=\"m\" identifier=\"" + std::to_string (i) + "\"/>";
    return text;
}

// Each of these files must be refused whole: moved aside byte for byte, with the settings starting
// empty. The binary form is given with an explicit length of 20 because it holds NUL bytes, which
// would end a C string early. The oversized filterState makes the file larger than
// settingsDocumentLimits.maxBytes by itself.
const RefusedFile refusedFiles[] = {
    { "UTF-8 cut off at the end", settingsWith ("") + "\xe2\x82" },
    { "a DOCTYPE with entities",
      "<?xml version=\"1.0\"?><!DOCTYPE PROPERTIES [<!ENTITY a \"aaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]>"
      "<PROPERTIES><VALUE name=\"windowX\" val=\"&b;\"/></PROPERTIES>" },
    { "a filterState beyond the limit",
      settingsWith (valueText ("filterState", "1." + std::string (settingsDocumentLimits.maxBytes, 'A'))) },
    { "binary garbage", garbage (3000) },
    { "an empty file", "" },
    { "JUCE's binary form",
      std::string ("PROP\1\0\0\0windowX\0"
                   "120",
                   20) },
    { "another root element", "<?xml version=\"1.0\"?><SETTINGS><VALUE name=\"windowX\" val=\"1\"/></SETTINGS>" },
    { "a key the program does not write", settingsWith (valueText ("colour", "red")) },
    { "a reference to a surrogate", settingsWith (valueText ("lastStateFile", "/home/&#55296;.state")) },
    { "a path that starts with a '<'", settingsWith (valueText ("lastStateFile", "&lt;b&gt;/x.state")) },
    { "a number that starts with white space", settingsWith (valueText ("windowX", " 12")) },
    { "a window position too long for a number", settingsWith (valueText ("windowX", std::string (300, '1'))) },
    { "a device setup that is not XML", settingsWith (valueText ("audioSetup", "ALSA default")) },
    { "a device setup with a DOCTYPE, escaped",
      settingsWith (valueText ("audioSetup",
                               "&lt;!DOCTYPE a [&lt;!ENTITY x &quot;y&quot;&gt;]&gt;&lt;DEVICESETUP "
                               "deviceType=&quot;&amp;x;&quot;/&gt;")) },
    { "a device setup with more MIDI inputs than the program lists",
      "<PROPERTIES><VALUE name=\"audioSetup\"><DEVICESETUP deviceType=\"ALSA\">"
          + midiInputs (maxSettingsMidiInputs + 1) + "</DEVICESETUP></VALUE></PROPERTIES>" },
};

// The file is read up to its size limit and no further: a file of exactly
// the limit is read like any other, one byte more is moved aside whole.
TEST_F (SettingsFileTest, AFileOfExactlyTheSizeLimitIsReadAndOneByteMoreIsMovedAside)
{
    // The largest size that must be read, and one byte more, which must be moved aside.
    const auto limit = settingsDocumentLimits.maxBytes;
    for (const auto bytes : { limit, limit + 1 })
    {
        SCOPED_TRACE (juce::String ((juce::int64) bytes) + " bytes");
        // Settings the program writes, their size made up by a comment.
        const auto head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PROPERTIES>\r\n" + goodValues
                          + valueText ("windowX", "120") + "  <!--";
        const std::string tail = "-->\r\n</PROPERTIES>\r\n";
        // Checks that head and tail leave room, so the subtraction below cannot wrap around in
        // size_t.
        ASSERT_GT (bytes, head.size() + tail.size());
        // Pads the comment with "x" so the file has exactly the wanted size.
        const auto text = head + std::string (bytes - head.size() - tail.size(), 'x') + tail;
        ASSERT_EQ (text.size(), bytes);
        // Removes the first pass's aside copy, so the second pass is again expected to use the
        // first aside name.
        asideFile (1).deleteFile();
        writeSettings (text);

        auto opened = openSettingsFile();
        if (bytes == limit)
        {
            EXPECT_TRUE (opened.notice.isEmpty()) << opened.notice;
            EXPECT_EQ (opened.settings->getIntValue ("windowX"), 120);
            EXPECT_EQ (bytesOf (settingsFile()), text);
            EXPECT_FALSE (asideFile (1).exists());
        }
        else
        {
            EXPECT_EQ (opened.setAside.getFullPathName(), asideFile (1).getFullPathName());
            EXPECT_EQ (opened.settings->getAllProperties().size(), 0);
            EXPECT_EQ (bytesOf (asideFile (1)), text);
        }
    }
}

//==============================================================================
class RefusedSettingsFileTest : public SettingsFileTest, public ::testing::WithParamInterface<RefusedFile>
{
};

TEST_P (RefusedSettingsFileTest, IsMovedAsideAndTheSettingsStartEmpty)
{
    const auto& bytes = GetParam().bytes;
    writeSettings (bytes);

    auto opened = openSettingsFile();
    // Every test gets a new temporary home, so the first aside name is free here.
    EXPECT_EQ (opened.setAside.getFullPathName(), asideFile (1).getFullPathName());
    EXPECT_EQ (bytesOf (asideFile (1)), bytes);
    EXPECT_FALSE (settingsFile().exists());
    EXPECT_EQ (opened.settings->getAllProperties().size(), 0);

    // The notice is one line naming both the damaged file and where it went.
    EXPECT_FALSE (opened.notice.containsChar ('\n'));
    EXPECT_TRUE (opened.notice.contains (settingsFile().getFullPathName() + " is damaged"));
    EXPECT_TRUE (opened.notice.contains ("moved to " + asideFile (1).getFullPathName()));

    // The new settings go to the usual place; the copy aside stays.
    opened.settings->setValue ("windowX", 10);
    ASSERT_TRUE (opened.settings->save());
    opened.settings.reset();
    EXPECT_EQ (openAccepted()->getIntValue ("windowX"), 10);
    EXPECT_EQ (bytesOf (asideFile (1)), bytes);
}

INSTANTIATE_TEST_SUITE_P (SettingsFile, RefusedSettingsFileTest, ::testing::ValuesIn (refusedFiles));

TEST_F (SettingsFileTest, AsideCopiesAreNeverReplaced)
{
    // "first" is not XML, so it is refused and moved to the first aside name.
    writeSettings ("first");
    EXPECT_EQ (openSettingsFile().setAside.getFullPathName(), asideFile (1).getFullPathName());

    // A name taken by anything, even a folder, is passed over.
    ASSERT_TRUE (asideFile (2).createDirectory());
    writeSettings ("second");
    EXPECT_EQ (openSettingsFile().setAside.getFullPathName(), asideFile (3).getFullPathName());
    writeSettings ("third");
    EXPECT_EQ (openSettingsFile().setAside.getFullPathName(), asideFile (4).getFullPathName());

    EXPECT_EQ (bytesOf (asideFile (1)), "first");
    EXPECT_TRUE (asideFile (2).isDirectory());
    EXPECT_EQ (bytesOf (asideFile (3)), "second");
    EXPECT_EQ (bytesOf (asideFile (4)), "third");
}

// Every name up to ".damaged-99" is tried: with all before it taken the
// last one is used; with all 99 taken the file stays and nothing is saved.
TEST_F (SettingsFileTest, TheLastAsideNameIsUsedAndBeyondItTheFileStays)
{
    struct Case
    {
        int taken; // ".damaged" and then "-2" up to "-<taken>" exist
        int movedTo; // 0: not moved
    };

    // With 98 names taken (".damaged" and "-2" up to "-98"), the file must go to "-99". With all
    // 99 taken, it must stay where it is.
    for (const auto& c : { Case { 98, 99 }, Case { 99, 0 } })
    {
        SCOPED_TRACE (juce::String (c.taken) + " names taken");
        // Both cases share one home, so the names left by the first pass are removed, up to
        // "-100", which must never be used.
        for (int n = 1; n <= 100; ++n)
            asideFile (n).deleteFile();
        writeSettings ("damaged");
        for (int n = 1; n <= c.taken; ++n)
            ASSERT_TRUE (asideFile (n).replaceWithText ("earlier"));

        auto opened = openSettingsFile();
        for (int n = 1; n <= c.taken; ++n)
            ASSERT_EQ (bytesOf (asideFile (n)), "earlier") << n;

        if (c.movedTo != 0)
        {
            EXPECT_EQ (opened.setAside.getFullPathName(), asideFile (c.movedTo).getFullPathName());
            EXPECT_EQ (bytesOf (asideFile (c.movedTo)), "damaged");
            EXPECT_TRUE (opened.notice.contains ("moved to " + asideFile (c.movedTo).getFullPathName()));

            opened.settings->setValue ("windowX", 10);
            EXPECT_TRUE (opened.settings->save());
            opened.settings.reset();
            EXPECT_EQ (openAccepted()->getIntValue ("windowX"), 10);
        }
        else
        {
            // When nothing could be moved, the notice says so and saving is refused, so the
            // damaged file keeps its bytes.
            EXPECT_EQ (opened.setAside.getFullPathName(), "");
            EXPECT_TRUE (opened.notice.contains ("could not be moved aside"));
            EXPECT_TRUE (opened.notice.contains ("will not save them"));

            opened.settings->setValue ("windowX", 10);
            EXPECT_FALSE (opened.settings->save());
            opened.settings.reset();
            EXPECT_EQ (bytesOf (settingsFile()), "damaged");
        }
        EXPECT_FALSE (asideFile (100).exists());
    }
}

//==============================================================================
// JUCE decodes a path it reads from the system as UTF-8 without checking it:
// written, a path that is not well-formed UTF-8 becomes references to
// surrogates or beyond U+10FFFF, or is cut off. Such a path is dropped
// before it can be saved, and the file written after reads back.
struct PathCase
{
    const char* what;
    std::string bytes;
    bool kept;
};

void PrintTo (const PathCase& c, std::ostream* os) { *os << c.what; }

// Paths as raw bytes. The last four contain only well-formed UTF-8 and must survive escaping; the
// other six break UTF-8 in one way each and must be dropped.
const PathCase pathCases[] = {
    { "a lone continuation byte",
      "/home/a\x80"
      "b/x.state",
      false },
    { "an encoded surrogate", "/home/\xed\xa0\x80/x.state", false },
    { "a code point beyond U+10FFFF", "/home/\xf4\x90\x80\x80/x.state", false },
    { "an overlong form", "/home/\xc0\xaf/x.state", false },
    { "a byte that never starts UTF-8", "/home/\xff/x.state", false },
    { "a sequence cut off at the end", "/home/x.stat\xe2\x82", false },
    { "letters beyond ASCII",
      "/home/\xc3\xbcnic\xc3\xb8"
      "de/\xf0\x9f\x8e\xb8/x.state",
      true },
    { "quotes, an ampersand and control characters", "/home/\"a\" & 'b'\t\x01\r\n/x.state", true },
    { "markup", "/home/<b>/<!DOCTYPE x [<!ENTITY a \"b\">]><x>&a;</x>", true },
    { "the longest path, every byte escaped", "/" + std::string (maxSettingsPathBytes - 1, '"'), true },
};

class LastStateFileTest : public SettingsFileTest, public ::testing::WithParamInterface<PathCase>
{
};

TEST_P (LastStateFileTest, IsKeptOnlyWhenItReadsBack)
{
    // The bytes go into the string unchecked, as a path read from the system would.
    const auto path = rawText (GetParam().bytes);
    {
        auto settings = openAccepted();
        settings->setValue ("windowX", 5);
        settings->setValue ("lastStateFile", path);
        // A path that would not read back is dropped as soon as it is set, not only at save time,
        // and the other values are left alone.
        EXPECT_EQ (settings->containsKey ("lastStateFile"), GetParam().kept);
        EXPECT_EQ (settings->getIntValue ("windowX"), 5);
        ASSERT_TRUE (settings->save());
    }

    auto settings = openAccepted();
    EXPECT_EQ (settings->getIntValue ("windowX"), 5);
    if (GetParam().kept)
        EXPECT_EQ (std::string (settings->getValue ("lastStateFile").toRawUTF8()), GetParam().bytes);
    else
        EXPECT_FALSE (settings->containsKey ("lastStateFile"));
}

INSTANTIATE_TEST_SUITE_P (SettingsFile, LastStateFileTest, ::testing::ValuesIn (pathCases));

TEST_F (SettingsFileTest, ADeviceSetupBeyondItsLimitsIsDroppedWhenSet)
{
    auto settings = openAccepted();
    // A setup with exactly the allowed number of inputs is kept. With one more, the key is gone,
    // including the value set just before.
    settings->setValue ("audioSetup", deviceSetup (maxSettingsMidiInputs).get());
    EXPECT_TRUE (settings->containsKey ("audioSetup"));
    settings->setValue ("audioSetup", deviceSetup (maxSettingsMidiInputs + 1).get());
    EXPECT_FALSE (settings->containsKey ("audioSetup"));
}

//==============================================================================
// A "filterState" whose count its text could not hold is dropped; the rest
// of the file is kept.
struct FilterStateCase
{
    const char* text;
    bool kept;
};

void PrintTo (const FilterStateCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class FilterStateTest : public SettingsFileTest, public ::testing::WithParamInterface<FilterStateCase>
{
};

// The stored text is a byte count, a dot and base64 characters of six bits each. Eight characters
// carry 48 bits, exactly 6 bytes, so only the count 6 is kept; a negative count, a count far too
// large, 24, or 0 with data, and a missing count are all dropped. The other values in the file
// stay.
TEST_P (FilterStateTest, IsDroppedWhenItsCountIsImplausible)
{
    writeSettings (settingsWith (valueText ("filterState", GetParam().text)));
    auto settings = openAccepted();
    EXPECT_EQ (settings->containsKey ("filterState"), GetParam().kept);
    EXPECT_TRUE (settings->containsKey ("audioSetup"));
    EXPECT_TRUE (settings->containsKey ("shouldMuteInput"));
}

INSTANTIATE_TEST_SUITE_P (SettingsFile,
                          FilterStateTest,
                          ::testing::Values (FilterStateCase { "-5.AAAAAAAA", false },
                                             FilterStateCase { "99999999999.AAAAAAAA", false },
                                             FilterStateCase { "24.AAAAAAAA", false },
                                             FilterStateCase { "0.AAAA", false },
                                             FilterStateCase { "no count at all", false },
                                             FilterStateCase { "6.AAAAAAAA", true }));
} // namespace
