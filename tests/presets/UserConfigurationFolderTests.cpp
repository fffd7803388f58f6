// ~/.config/user-dirs.dirs, as the program reads it itself: a line for
// XDG_CONFIG_HOME that names an existing folder moves the preset library
// there; anything it does not take leaves it in ~/.config. A wrong reading
// moves the whole library somewhere else, so every rule has a case.

#include "FileTimes.h"
#include "PresetTestFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
constexpr std::size_t userDirsLimit = 64 * 1024;

// The file as xdg-user-dirs-update writes it, with the given config line
// among the others.
std::string usualUserDirs (const std::string& configLine)
{
    return "# This file is written by xdg-user-dirs-update\n"
           "# If you want to change or add directories, just edit the line you're\n"
           "# interested in. All local changes will be retained on the next run.\n"
           "# Format is XDG_xxx_DIR=\"$HOME/yyy\", where yyy is a shell-escaped\n"
           "# homedir-relative path, or XDG_xxx_DIR=\"/yyy\", where /yyy is an\n"
           "# absolute path. No other format is supported.\n"
           "# \n"
           "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
           "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n"
           "XDG_TEMPLATES_DIR=\"$HOME/Templates\"\n"
           "XDG_PUBLICSHARE_DIR=\"$HOME/Public\"\n"
           "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n"
           "XDG_MUSIC_DIR=\"$HOME/Music\"\n"
           "XDG_PICTURES_DIR=\"$HOME/Pictures\"\n"
           "XDG_VIDEOS_DIR=\"$HOME/Videos\"\n"
           + configLine + "\n";
}

// A file of exactly the given size that ends with the config line.
std::string paddedTo (std::size_t size, const std::string& configLine)
{
    const std::string line = "\n" + configLine + "\n";
    std::string text = "#";
    text += std::string (size - line.size() - 1, 'x');
    return text + line;
}

class UserConfigurationFolderTest : public ::testing::Test
{
protected:
    juce::File home() const { return temporaryHome.getFolder(); }
    juce::File userDirs() const { return home().getChildFile (".config/user-dirs.dirs"); }

    void writeUserDirs (const std::string& bytes)
    {
        userDirs().getParentDirectory().createDirectory();
        ASSERT_TRUE (userDirs().replaceWithData (bytes.data(), bytes.size()));
    }

    vexotest::ScopedTempHome temporaryHome;
};

TEST_F (UserConfigurationFolderTest, AConfigLineNamingAnExistingFolderMovesThePresetLibrary)
{
    const std::string quoted = "XDG_CONFIG_HOME=\"$HOME/My Config\"";
    struct Case
    {
        const char* what;
        std::string bytes;
        bool moved; // to ~/My Config
    };
    const Case cases[] = {
        { "no file", {}, false },
        { "the usual file, the folder in quotes", usualUserDirs (quoted), true },
        { "no quotes", usualUserDirs ("XDG_CONFIG_HOME=$HOME/My Config"), true },
        { "blanks and tabs before the line", usualUserDirs (" \t  " + quoted), true },
        { "blanks around the value", usualUserDirs ("XDG_CONFIG_HOME=   \"$HOME/My Config\"  "), true },
        { "an absolute path",
          usualUserDirs ("XDG_CONFIG_HOME=\"" + home().getFullPathName().toStdString() + "/My Config\""),
          true },
        { "lines ending in CR LF", "XDG_MUSIC_DIR=\"$HOME/Music\"\r\n" + quoted + "\r\n", true },
        { "a missing folder", usualUserDirs ("XDG_CONFIG_HOME=\"$HOME/Missing\""), false },
        { "a missing folder first, then an existing one",
          usualUserDirs ("XDG_CONFIG_HOME=\"$HOME/Missing\"\n" + quoted),
          true },
        { "a file, not a folder", usualUserDirs ("XDG_CONFIG_HOME=\"$HOME/plain file\""), false },
        { "commented out", usualUserDirs ("# " + quoted), false },
        { "another variable", usualUserDirs ("XDG_DATA_HOME=\"$HOME/My Config\""), false },
        { "exactly 64 KiB", paddedTo (userDirsLimit, quoted), true },
        { "one byte more than 64 KiB", paddedTo (userDirsLimit + 1, quoted), false },
        { "a byte that is not UTF-8", usualUserDirs ("#\xff\n" + quoted), false },
    };

    ASSERT_TRUE (home().getChildFile ("My Config").createDirectory());
    ASSERT_TRUE (home().getChildFile ("plain file").replaceWithText ("x"));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        userDirs().deleteFile();
        if (! c.bytes.empty())
            writeUserDirs (c.bytes);

        const auto expected = home().getChildFile (c.moved ? "My Config" : ".config");
        EXPECT_EQ (vexolund::userConfigurationFolder().getFullPathName(), expected.getFullPathName());

        VexolundAudioProcessor processor;
        EXPECT_EQ (processor.presetManager.presetDirectory().getFullPathName(),
                   expected.getChildFile ("Vexolund/Presets").getFullPathName());
        EXPECT_TRUE (expected.getChildFile ("Vexolund/Presets").isDirectory()) << "made at start-up";
    }
}

TEST_F (UserConfigurationFolderTest, ThePresetListFollowsTheFolderWhileTheProgramRuns)
{
    for (const auto* folder : { "First", "Second" })
        ASSERT_TRUE (home()
                         .getChildFile (folder)
                         .getChildFile ("Vexolund/Presets/In " + juce::String (folder) + ".xml")
                         .create());

    // By the list's clock every folder has long settled, so none is read
    // again for its times: only the move to another folder tells the list
    // to read one, as for a user whose folders are days old.
    const vexotest::TestClock clock;
    VexolundAudioProcessor processor;
    VexolundPresetManager presets (processor.apvts, clock);
    EXPECT_FALSE (presets.getAvailablePresets().contains ("In First"));

    writeUserDirs (usualUserDirs ("XDG_CONFIG_HOME=\"$HOME/First\""));
    EXPECT_TRUE (presets.getAvailablePresets().contains ("In First"));
    EXPECT_EQ (presets.indexOfPreset ("In First"), 4);

    writeUserDirs (usualUserDirs ("XDG_CONFIG_HOME=\"$HOME/Second\""));
    EXPECT_FALSE (presets.getAvailablePresets().contains ("In First"));
    EXPECT_TRUE (presets.getAvailablePresets().contains ("In Second"));

    // A SAVE goes to the folder of the moment.
    presets.currentPresetName = "Saved Here";
    ASSERT_TRUE (presets.saveCurrentPreset().wasOk());
    EXPECT_TRUE (home().getChildFile ("Second/Vexolund/Presets/Saved Here.xml").existsAsFile());

    userDirs().deleteFile();
    EXPECT_FALSE (presets.getAvailablePresets().contains ("In Second"));
}
} // namespace
