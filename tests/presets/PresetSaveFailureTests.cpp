// A SAVE that cannot write must not look like one that did: the preset keeps
// its name and its modified marker, the result says why in the system's
// words, the earlier file stays byte for byte and no temporary file is left.

#include "PresetTestFixture.h"

#include "FileSystemSettings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <sys/stat.h>

namespace
{
using vexotest::callWithFilesLimitedTo;
using vexotest::callWithoutRootsFileRights;
using vexotest::OwnMount;

// Fixture for SAVE failures: `snapshot` records the preset folder before a save, so a failed save
// can be compared byte for byte with the state it left.
class PresetSaveFailureTest : public vexotest::ProcessorStateTest
{
public:
    juce::File folder() const { return home.presetFolder(); }
    juce::File live() const { return folder().getChildFile ("Live"); }

    // Every entry below the preset folder with its bytes (folders as such).
    std::map<juce::String, juce::String> snapshot() const
    {
        std::map<juce::String, juce::String> entries;
        // Keys are paths relative to the preset folder. Folders are recorded as "<folder>", so a
        // folder left behind by a failed save shows up as a difference. Links are not followed, so
        // the "Out" link made later is listed but the folder it leads to is not walked.
        for (const auto& f :
             folder().findChildFiles (juce::File::findFilesAndDirectories, true, "*", juce::File::FollowSymlinks::no))
            entries[f.getRelativePathFrom (folder())] = f.isDirectory() ? "<folder>" : f.loadFileAsString();
        return entries;
    }

    // Gives Live/Fat.xml known content, which `snapshot` must find unchanged after a failed save.
    void writeEarlierFile()
    {
        live().createDirectory();
        ASSERT_TRUE (live().getChildFile ("Fat.xml").replaceWithText ("<Vexolund earlier=\"1\"/>"));
    }
};

// The default name has blanks at both ends, so each case can check that a failed save leaves the
// name untrimmed.
struct FailureCase
{
    const char* what;
    std::function<void (PresetSaveFailureTest&)> arrange;
    // Runs the save in whatever setting the case needs; false where this
    // system cannot make that setting.
    std::function<bool (PresetSaveFailureTest&, const std::function<void()>&)> run;
    const char* reason; // the system's words
    const char* name = " Live/Fat ";
};

TEST_F (PresetSaveFailureTest, FailedSaveKeepsNameMarkerAndFilesAndSaysWhy)
{
    // Runs the save directly; the setting always counts as made.
    const auto plainly = [] (PresetSaveFailureTest&, const std::function<void()>& save)
    {
        save();
        return true;
    };
    // Root ignores the 0555 mode, so the read-only cases run the save through
    // `callWithoutRootsFileRights`.
    const auto withoutRootsRights = [] (PresetSaveFailureTest&, const std::function<void()>& save)
    {
        callWithoutRootsFileRights (save);
        return true;
    };
    // The runner returns whatever `callWithOwnMount` reports. When it reports false, the case goes
    // to `notRunHere` instead of being checked.
    const auto onOwnMount = [] (OwnMount kind)
    {
        return [kind] (PresetSaveFailureTest& t, const std::function<void()>& save)
        { return vexotest::callWithOwnMount (t.folder().getFullPathName().toStdString(), kind, save); };
    };
    const auto emptyFolder = [] (PresetSaveFailureTest& t) { ASSERT_TRUE (t.folder().createDirectory()); };
    // A plain file named Live, so making Live or Live/Deep as a folder fails with "Not a
    // directory".
    const auto fileAtLive = [] (PresetSaveFailureTest& t)
    {
        t.folder().createDirectory();
        ASSERT_TRUE (t.live().replaceWithText ("not a folder"));
    };

    // Each reason is compared exactly with the result's message, so it must be the system's text
    // for that error.
    const FailureCase cases[] = {
        { "a folder where the preset file should be",
          [] (PresetSaveFailureTest& t) { ASSERT_TRUE (t.live().getChildFile ("Fat.xml").createDirectory()); },
          plainly,
          "Is a directory" },
        { "a file where the subfolder should be", fileAtLive, plainly, "Not a directory" },
        { "a file where a folder above the subfolder should be",
          fileAtLive,
          plainly,
          "Not a directory",
          "Live/Deep/Fat" },
        { "a read-only folder",
          [] (PresetSaveFailureTest& t)
          {
              t.writeEarlierFile();
              ASSERT_EQ (::chmod (t.live().getFullPathName().toRawUTF8(), 0555), 0);
          },
          withoutRootsRights,
          "Permission denied" },
        { "a read-only folder where the subfolder must be made",
          [] (PresetSaveFailureTest& t)
          {
              ASSERT_TRUE (t.folder().createDirectory());
              // The preset folder itself is read-only here, so the Live subfolder cannot be made.
              ASSERT_EQ (::chmod (t.folder().getFullPathName().toRawUTF8(), 0555), 0);
          },
          withoutRootsRights,
          "Permission denied" },
        { "a read-only file system where the subfolder must be made",
          emptyFolder,
          onOwnMount (OwnMount::readOnly),
          "Read-only file system",
          "Factory/01 Deep Foundation" },
        { "a full file system where the subfolder must be made",
          emptyFolder,
          onOwnMount (OwnMount::noRoomForMore),
          "No space left on device",
          "Factory/01 Deep Foundation" },
        { "a read-only folder where subfolders of several levels must be made",
          [] (PresetSaveFailureTest& t)
          {
              ASSERT_TRUE (t.folder().createDirectory());
              ASSERT_EQ (::chmod (t.folder().getFullPathName().toRawUTF8(), 0555), 0);
          },
          withoutRootsRights,
          "Permission denied",
          " New Pack/Sub/Bass " },
        { "a disk that cannot make the write lasting",
          [] (PresetSaveFailureTest& t) { t.writeEarlierFile(); },
          [] (PresetSaveFailureTest&, const std::function<void()>& save)
          { return vexotest::callWithFailingFsync (save); },
          "Input/output error" },
        { "a write that stops midway",
          [] (PresetSaveFailureTest& t) { t.writeEarlierFile(); },
          [] (PresetSaveFailureTest&, const std::function<void()>& save)
          {
              // Limits files to 64 bytes, so writing the preset document stops partway with "File
              // too large".
              callWithFilesLimitedTo (64, save);
              return true;
          },
          "File too large" },
    };

    // Collects the cases whose setting this system cannot make. The test skips only after every
    // case that could run has been checked.
    juce::StringArray notRunHere;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ::chmod (folder().getFullPathName().toRawUTF8(), 0755);
        // Each case starts from nothing. The chmod just above gives back the write rights an
        // earlier case took, so this delete can go through.
        folder().deleteRecursively();
        c.arrange (*this);

        presets.currentPresetName = c.name;
        // The edit sets the modified marker; the assertion below makes sure there is a marker
        // whose survival can be checked.
        set ("sub", 0.9f);
        ASSERT_TRUE (presets.isModified());
        // Both records are taken after `arrange`, so they hold the earlier file and folders that
        // the case made.
        const auto before = snapshot();
        const auto listBefore = presets.getAvailablePresets();

        juce::Result saved = juce::Result::ok();
        // The closure stores the save's result in `saved`. The rights are restored before the skip
        // check, so a skipped case cannot block the next case's delete.
        const bool ran = c.run (*this, [&] { saved = presets.saveCurrentPreset(); });
        ::chmod (folder().getFullPathName().toRawUTF8(), 0755);
        ::chmod (live().getFullPathName().toRawUTF8(), 0755);
        if (! ran)
        {
            notRunHere.add (c.what);
            continue;
        }

        EXPECT_TRUE (saved.failed());
        EXPECT_EQ (saved.getErrorMessage(), juce::String (c.reason));
        EXPECT_FLOAT_EQ (value ("sub"), 0.9f) << "the edit is still there to save again";
        EXPECT_EQ (presets.currentPresetName, c.name) << "the name is not trimmed";
        EXPECT_TRUE (presets.isModified()) << "the marker stays";
        EXPECT_EQ (snapshot(), before) << "no temporary file, the earlier file as it was";
        EXPECT_EQ (presets.getAvailablePresets(), listBefore) << "no preset appeared";
    }

    // Skipping comes last, so the cases that did run still count.
    if (! notRunHere.isEmpty())
        GTEST_SKIP() << "a mount namespace of the test's own needs root; not run: " << notRunHere.joinIntoString ("; ");
}

TEST_F (PresetSaveFailureTest, NamesThatAreNotWrittenSayTheirTrueReason)
{
    // A link inside the preset folder that leads out of it.
    folder().createDirectory();
    // Out leads to the home folder, so a save of "Out/x" that went through would create x.xml
    // there; the last check looks for that file.
    ASSERT_EQ (::symlink (home.getFolder().getFullPathName().toRawUTF8(),
                          folder().getChildFile ("Out").getFullPathName().toRawUTF8()),
               0);

    struct Case
    {
        const char* name;
        const char* reason;
    };
    // "a/../x" would stay inside the folder yet is still refused: any ".." part is refused. "   "
    // is refused as no name once trimmed.
    const Case cases[] = {
        { "   ", "the preset has no name" },
        { "/etc/x", "the name begins with \"/\"" },
        { "a/../../x", "the name has a \"..\" part" },
        { "a/../x", "the name has a \"..\" part" },
        { "Out/x", "the name leads outside the preset folder" },
    };
    for (const auto& c : cases)
    {
        presets.currentPresetName = c.name;
        set ("sub", 0.9f);
        const auto before = snapshot();
        const auto saved = presets.saveCurrentPreset();
        EXPECT_TRUE (saved.failed()) << c.name;
        EXPECT_EQ (saved.getErrorMessage(), juce::String (c.reason)) << c.name;
        // The name stays as typed, blanks included, when the save is refused.
        EXPECT_EQ (presets.currentPresetName, c.name);
        EXPECT_TRUE (presets.isModified()) << c.name;
        EXPECT_EQ (snapshot(), before) << c.name;
    }
    EXPECT_FALSE (home.getFolder().getChildFile ("x.xml").exists());
}

// A save that writes trims the name, clears the marker and replaces the earlier file in place.
TEST_F (PresetSaveFailureTest, SaveThatWritesClearsTheMarkerAndTakesTheTrimmedName)
{
    writeEarlierFile();
    presets.currentPresetName = " Live/Fat ";
    set ("sub", 0.9f);

    const auto saved = presets.saveCurrentPreset();
    EXPECT_TRUE (saved.wasOk()) << saved.getErrorMessage();
    EXPECT_EQ (presets.currentPresetName, "Live/Fat");
    EXPECT_FALSE (presets.isModified());
    // One entry in Live means the file was replaced without a temporary sibling left beside it.
    EXPECT_EQ (live().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
    EXPECT_TRUE (live().getChildFile ("Fat.xml").loadFileAsString().contains ("0.9"));
}
} // namespace
