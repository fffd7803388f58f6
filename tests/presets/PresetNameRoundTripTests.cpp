// Preset names go from file names into host states and back into file
// names. Whatever name the list offers must survive load -> host state ->
// restore and load -> SAVE -> reload exactly, and a file name that cannot
// (bytes that are not UTF-8) is no preset at all.

#include "PresetTestFixture.h"
#include "documents/VexolundSavedSize.h"
#include "documents/VexolundXmlGate.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
using namespace vexolund;

struct NameCase
{
    std::string label;
    std::string name; // raw bytes of the path below the preset folder, without ".xml"
    // Repeat the name into folders of at most 255 bytes until the whole path
    // of the preset file is as long as the system allows.
    bool fillToPathLimit = false;
};

std::vector<NameCase> savableNames()
{
    std::vector<NameCase> cases {
        { "ampersand", "Bass & Drums" },
        { "double_quote", "The \"Big\" One" },
        { "less_than", "a<b" },
        { "greater_than", "a>b" },
        { "apostrophe", "Rock'n'Roll" },
        { "all_five_escaped", "&\"<>'x&amp;&#1;" },
        { "subfolders", "Live/Stage/Fat" },
        { "beyond_ASCII", "Bässe/名前 🎸" },
        { "noncharacters", "x\xef\xbf\xbe\xef\xbf\xbfy" },
        { "longest_path_of_quotes", "\"", true },
        { "longest_path_of_mixed_escapes", "\"&<>'\x01\x7f\xc3\xa4\xf0\x9f\x8e\xb8", true },
    };

    // Blanks and line breaks are kept inside a name; at its ends SAVE trims
    // them, so every control character stands in the middle.
    for (int c = 1; c < 32; ++c)
        cases.push_back ({ "control_" + std::to_string (c), "ctl" + std::string (1, (char) c) + "x" });
    cases.push_back ({ "control_127", "ctl\x7fx" });

    return cases;
}

const NameCase unreadableNames[] = {
    { "surrogate", "x\xed\xa0\x80y" },      { "above_U_10FFFF", "x\xf4\x90\x80\x80y" },
    { "lone_continuation_byte", "x\x80y" }, { "byte_FF", "x\xffy" },
    { "overlong_slash", "x\xc0\xafy" },     { "cut_off_at_the_end", "x\xe2\x82" },
    { "invalid_folder", "bad\xff/good" },
};

std::string caseName (const ::testing::TestParamInfo<NameCase>& info) { return info.param.label; }

void PrintTo (const NameCase& c, std::ostream* os) { *os << c.label; }

// The bytes of a name exactly as they stand in a JUCE string.
std::string rawBytes (const juce::String& s) { return s.toRawUTF8(); }

// Copied byte for byte: built from a pointer alone, the framework would size
// the string by the characters it decodes and then copy every byte.
juce::String stringOfRawBytes (const std::string& bytes)
{
    return juce::String (juce::CharPointer_UTF8 (bytes.data()), juce::CharPointer_UTF8 (bytes.data() + bytes.size()));
}

// Written with the system's calls, byte for byte: the framework's file
// functions would take the path as text.
void writeRaw (const std::string& path, const std::string& content)
{
    for (auto slash = path.find ('/', 1); slash != std::string::npos; slash = path.find ('/', slash + 1))
        ::mkdir (path.substr (0, slash).c_str(), 0755);

    FILE* f = std::fopen (path.c_str(), "wb");
    ASSERT_NE (f, nullptr) << "cannot create " << path.size() << "-byte path: " << std::strerror (errno);
    std::fwrite (content.data(), 1, content.size(), f);
    std::fclose (f);
}

std::string readRaw (const std::string& path)
{
    std::string content;
    if (FILE* f = std::fopen (path.c_str(), "rb"))
    {
        char buffer[4096];
        for (size_t n; (n = std::fread (buffer, 1, sizeof (buffer), f)) > 0;)
            content.append (buffer, n);
        std::fclose (f);
    }
    return content;
}

const std::string presetDocument =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Vexolund><PARAM id=\"sub\" value=\"0.8\"/></Vexolund>\n";

bool isAcceptedHostState (const juce::MemoryBlock& state)
{
    return state.getSize() > 9
           && isAcceptableXmlDocument (static_cast<const char*> (state.getData()) + 8, state.getSize() - 9);
}

class PresetNameTest : public vexotest::ProcessorStateTest
{
protected:
    std::string folderPath() const { return home.presetFolder().getFullPathName().toStdString(); }

    // The name of the case, grown to the longest path the system allows
    // when the case asks for it.
    std::string nameOf (const NameCase& c) const
    {
        if (! c.fillToPathLimit)
            return c.name;

        // The file's whole path, without its terminating zero, is at most
        // PATH_MAX - 1 bytes; a folder or file name at most NAME_MAX.
        const auto room = (size_t) PATH_MAX - 1 - folderPath().size() - 1 - 4;
        std::string name, part;
        while (name.size() < room)
        {
            const bool lastPart = room - name.size() <= NAME_MAX - 4;
            const auto partRoom = lastPart ? room - name.size() : std::min<size_t> (NAME_MAX, room - name.size() - 2);
            part.clear();
            // Whole repetitions of the pattern only, so no character is cut.
            while (part.size() + c.name.size() <= partRoom)
                part += c.name;
            if (part.empty())
                break;
            name += part;
            if (! lastPart)
                name += "/";
        }
        if (! name.empty() && name.back() == '/')
            name.pop_back();
        return name;
    }

    std::string fileOf (const std::string& name) const { return folderPath() + "/" + name + ".xml"; }

    // The list's entry for the raw name, or an empty optional.
    std::optional<juce::String> listed (const std::string& name) const
    {
        for (const auto& entry : presets.getAvailablePresets())
            if (rawBytes (entry) == name)
                return entry;
        return {};
    }
};

//==============================================================================
class SavableNameTest : public PresetNameTest, public ::testing::WithParamInterface<NameCase>
{
};

TEST_P (SavableNameTest, SurvivesHostStateAndSave)
{
    const auto name = nameOf (GetParam());
    writeRaw (fileOf (name), presetDocument);

    const auto entry = listed (name);
    ASSERT_TRUE (entry.has_value()) << "not listed: " << name.size() << " bytes";

    presets.loadPreset (*entry);
    ASSERT_EQ (rawBytes (presets.currentPresetName), name);
    EXPECT_FLOAT_EQ (value (ParamIds::sub), 0.8f);

    // load -> host state -> restore
    set (ParamIds::bite, 0.5f);
    const auto state = hostState();
    EXPECT_TRUE (isAcceptedHostState (state)) << "the program refuses its own host state";
    {
        VexolundAudioProcessor restored;
        restored.setStateInformation (state.getData(), (int) state.getSize());
        EXPECT_EQ (rawBytes (restored.presetManager.currentPresetName), name);
        EXPECT_FLOAT_EQ (restored.apvts.getRawParameterValue (ParamIds::bite)->load(), 0.5f);
        juce::MemoryBlock again;
        restored.getStateInformation (again);
        EXPECT_EQ (again, state);
    }

    // load -> SAVE -> reload, into the same file
    set (ParamIds::sub, 0.3f);
    presets.saveCurrentPreset();
    EXPECT_FALSE (presets.isModified());
    const auto saved = readRaw (fileOf (name));
    EXPECT_TRUE (isAcceptableXmlDocument (saved.data(), saved.size())) << "the program refuses its own preset file";

    presets.loadFactoryPreset (initialPresetName);
    presets.loadPreset (*entry);
    EXPECT_EQ (rawBytes (presets.currentPresetName), name);
    EXPECT_FLOAT_EQ (value (ParamIds::sub), 0.3f);
    EXPECT_FLOAT_EQ (value (ParamIds::bite), 0.5f);
    EXPECT_FALSE (presets.isModified());
}

INSTANTIATE_TEST_SUITE_P (PresetNames, SavableNameTest, ::testing::ValuesIn (savableNames()), caseName);

//==============================================================================
class UnreadableNameTest : public PresetNameTest, public ::testing::WithParamInterface<NameCase>
{
};

// The framework would write such a name into the host state as references to
// surrogates or to no character at all, or cut it at a byte it reads as 0:
// the state would be refused on the next start, or name another file.
TEST_P (UnreadableNameTest, IsNeitherListedNorLoaded)
{
    const auto name = nameOf (GetParam());
    writeRaw (fileOf (name), presetDocument);

    EXPECT_EQ (presets.getAvailablePresets().size(), 4);

    const auto before = hostState();
    presets.loadPreset (stringOfRawBytes (name));
    EXPECT_EQ (hostState(), before);
    EXPECT_EQ (presets.currentPresetName, initialPresetName);

    // Nor is SAVE led to such a file.
    presets.currentPresetName = stringOfRawBytes (name);
    set (ParamIds::sub, 0.1f);
    presets.saveCurrentPreset();
    EXPECT_EQ (readRaw (fileOf (name)), presetDocument);
}

INSTANTIATE_TEST_SUITE_P (PresetNames, UnreadableNameTest, ::testing::ValuesIn (unreadableNames), caseName);

//==============================================================================
// A name in a host state is taken only when the state it is saved in again
// reads back: at most the longest path, escaped.
TEST_F (PresetNameTest, HostStateNameLongerThanAnyPathIsRefused)
{
    const auto stateNaming = [] (const std::string& name)
    {
        juce::XmlElement root ("Vexolund");
        root.setAttribute ("currentPreset", stringOfRawBytes (name));
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (root, block);
        return block;
    };

    const auto longest = stateNaming (std::string (maxPresetNameBytes, '"'));
    processor.setStateInformation (longest.getData(), (int) longest.getSize());
    EXPECT_EQ (presets.currentPresetName.length(), (int) maxPresetNameBytes);

    set (ParamIds::sub, 0.9f);
    const auto before = hostState();
    EXPECT_TRUE (isAcceptedHostState (before));

    const auto tooLong = stateNaming (std::string (maxPresetNameBytes + 1, '"'));
    processor.setStateInformation (tooLong.getData(), (int) tooLong.getSize());
    EXPECT_EQ (hostState(), before);
}

// SAVE replaces the file through a sibling of the same name length; nothing
// else is left beside it.
TEST_F (PresetNameTest, SaveLeavesNoTemporaryFile)
{
    presets.currentPresetName = "Live/Fat";
    presets.saveCurrentPreset();
    presets.saveCurrentPreset();

    const auto files = home.presetFolder().getChildFile ("Live").findChildFiles (juce::File::findFiles, false, "*");
    ASSERT_EQ (files.size(), 1);
    EXPECT_EQ (files[0].getFileName(), "Fat.xml");
}
} // namespace
