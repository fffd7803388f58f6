// A SAVE that cannot write must not look like one that did: the preset keeps
// its name and its modified marker, the result says why in the system's
// words, the earlier file stays byte for byte and no temporary file is left.

#include "PresetTestFixture.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <functional>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace
{
// Runs the call on a thread of its own without the rights that let root
// write into any folder: file permissions are checked against the calling
// thread's capabilities alone. For a user who is not root this changes
// nothing, and the permissions apply anyway.
template <typename Call>
void callWithoutRootsFileRights (Call&& call)
{
    std::thread worker (
        [&]
        {
            __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
            __user_cap_data_struct data[2] {};
            if (::syscall (SYS_capget, &header, data) == 0)
            {
                data[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
                ::syscall (SYS_capset, &header, data);
            }
            call();
        });
    worker.join();
}

// Runs the call with files limited to a few bytes: a write stops midway.
template <typename Call>
void callWithFilesLimitedTo (rlim_t bytes, Call&& call)
{
    rlimit before {};
    ASSERT_EQ (::getrlimit (RLIMIT_FSIZE, &before), 0);
    const auto previousHandler = std::signal (SIGXFSZ, SIG_IGN);
    rlimit limited = before;
    limited.rlim_cur = bytes;
    ASSERT_EQ (::setrlimit (RLIMIT_FSIZE, &limited), 0);
    call();
    ::setrlimit (RLIMIT_FSIZE, &before);
    std::signal (SIGXFSZ, previousHandler);
}

class PresetSaveFailureTest : public vexotest::ProcessorStateTest
{
public:
    juce::File folder() const { return home.presetFolder(); }
    juce::File live() const { return folder().getChildFile ("Live"); }

    // Every entry below the preset folder with its bytes (folders as such).
    std::map<juce::String, juce::String> snapshot() const
    {
        std::map<juce::String, juce::String> entries;
        for (const auto& f :
             folder().findChildFiles (juce::File::findFilesAndDirectories, true, "*", juce::File::FollowSymlinks::no))
            entries[f.getRelativePathFrom (folder())] = f.isDirectory() ? "<folder>" : f.loadFileAsString();
        return entries;
    }

    void writeEarlierFile()
    {
        live().createDirectory();
        ASSERT_TRUE (live().getChildFile ("Fat.xml").replaceWithText ("<Vexolund earlier=\"1\"/>"));
    }
};

struct FailureCase
{
    const char* what;
    std::function<void (PresetSaveFailureTest&)> arrange;
    // Runs the save in whatever setting the case needs.
    std::function<void (const std::function<void()>&)> run;
    const char* reason; // the system's words
    int error;
};

TEST_F (PresetSaveFailureTest, FailedSaveKeepsNameMarkerAndFilesAndSaysWhy)
{
    const auto plainly = [] (const std::function<void()>& save) { save(); };

    const FailureCase cases[] = {
        { "a folder where the preset file should be",
          [] (PresetSaveFailureTest& t) { ASSERT_TRUE (t.live().getChildFile ("Fat.xml").createDirectory()); },
          plainly,
          "Is a directory",
          EISDIR },
        { "a file where the subfolder should be",
          [] (PresetSaveFailureTest& t)
          {
              t.folder().createDirectory();
              ASSERT_TRUE (t.live().replaceWithText ("not a folder"));
          },
          plainly,
          "Not a directory",
          ENOTDIR },
        { "a read-only folder",
          [] (PresetSaveFailureTest& t)
          {
              t.writeEarlierFile();
              ASSERT_EQ (::chmod (t.live().getFullPathName().toRawUTF8(), 0555), 0);
          },
          [] (const std::function<void()>& save) { callWithoutRootsFileRights (save); },
          "Permission denied",
          EACCES },
        { "a write that stops midway",
          [] (PresetSaveFailureTest& t) { t.writeEarlierFile(); },
          [] (const std::function<void()>& save) { callWithFilesLimitedTo (64, save); },
          "File too large",
          EFBIG },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        folder().deleteRecursively();
        c.arrange (*this);

        presets.currentPresetName = " Live/Fat ";
        set ("sub", 0.9f);
        ASSERT_TRUE (presets.isModified());
        const auto before = snapshot();

        juce::Result saved = juce::Result::ok();
        c.run ([&] { saved = presets.saveCurrentPreset(); });
        ::chmod (live().getFullPathName().toRawUTF8(), 0755);

        EXPECT_TRUE (saved.failed());
        EXPECT_EQ (saved.getErrorMessage(), juce::String (c.reason));
        EXPECT_EQ (saved.getErrorMessage(), juce::String (std::strerror (c.error)));
        EXPECT_EQ (presets.currentPresetName, " Live/Fat ") << "the name is not trimmed";
        EXPECT_TRUE (presets.isModified()) << "the marker stays";
        EXPECT_EQ (snapshot(), before) << "no temporary file, the earlier file as it was";
    }
}

TEST_F (PresetSaveFailureTest, NamesThatAreNotWrittenSaySo)
{
    for (const auto* name : { "   ", "/etc/x", "~/x", "a/../../x" })
    {
        presets.currentPresetName = name;
        set ("sub", 0.9f);
        const auto saved = presets.saveCurrentPreset();
        EXPECT_TRUE (saved.failed()) << name;
        EXPECT_TRUE (saved.getErrorMessage().isNotEmpty()) << name;
        EXPECT_EQ (presets.currentPresetName, name);
        EXPECT_TRUE (presets.isModified()) << name;
    }
}

TEST_F (PresetSaveFailureTest, SaveThatWritesClearsTheMarkerAndTakesTheTrimmedName)
{
    writeEarlierFile();
    presets.currentPresetName = " Live/Fat ";
    set ("sub", 0.9f);

    const auto saved = presets.saveCurrentPreset();
    EXPECT_TRUE (saved.wasOk()) << saved.getErrorMessage();
    EXPECT_EQ (presets.currentPresetName, "Live/Fat");
    EXPECT_FALSE (presets.isModified());
    EXPECT_EQ (live().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
    EXPECT_TRUE (live().getChildFile ("Fat.xml").loadFileAsString().contains ("0.9"));
}
} // namespace
