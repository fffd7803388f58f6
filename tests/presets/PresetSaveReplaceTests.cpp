// What a SAVE leaves in place of the earlier file: its permissions and group,
// so that a private preset stays private; and where it writes names that
// begin with "~", which are files of the preset folder like any other.

#include "PresetTestFixture.h"

#include "FileSystemSettings.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
struct stat statusOf (const juce::File& file)
{
    struct stat info
    {
    };
    EXPECT_EQ (::stat (file.getFullPathName().toRawUTF8(), &info), 0) << file.getFullPathName();
    return info;
}

// Sets the process's umask for the lifetime of the object.
class ScopedUmask
{
public:
    explicit ScopedUmask (mode_t mask) : before (::umask (mask)) {}
    ~ScopedUmask() { ::umask (before); }

private:
    mode_t before;
};

class PresetSaveReplaceTest : public vexotest::ProcessorStateTest
{
protected:
    juce::File folder() const { return home.presetFolder(); }
    juce::File fat() const { return folder().getChildFile ("Live/Fat.xml"); }

    void writeEarlierFile (mode_t mode)
    {
        folder().getChildFile ("Live").createDirectory();
        ASSERT_TRUE (fat().replaceWithText ("<Vexolund earlier=\"1\"/>"));
        ASSERT_EQ (::chmod (fat().getFullPathName().toRawUTF8(), mode), 0);
    }

    juce::Result saveModified (const juce::String& name)
    {
        presets.currentPresetName = name;
        depth = depth > 0.8f ? 0.1f : depth + 0.05f;
        set ("sub", depth);
        EXPECT_TRUE (presets.isModified());
        return presets.saveCurrentPreset();
    }

    float depth = 0.1f;
};

TEST_F (PresetSaveReplaceTest, AReplacementKeepsTheEarlierFilesPermissionsWhateverTheUmask)
{
    struct Case
    {
        mode_t earlier;
        mode_t umask;
        // The preset's file is a link to the earlier file in another
        // subfolder: its mode is that file's, not the link's own.
        bool symbolicLink = false;
    };
    const Case cases[] = {
        { 0600, 022 }, { 0640, 022 }, { 0444, 022 },       { 0664, 022 },       { 0755, 022 },
        { 0640, 077 }, { 0666, 022 }, { 0600, 022, true }, { 0640, 002, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String::formatted ("earlier mode %o, umask %03o%s",
                                               (unsigned) c.earlier,
                                               (unsigned) c.umask,
                                               c.symbolicLink ? ", through a link" : ""));
        writeEarlierFile (c.earlier);

        // Another name for the earlier file, which must keep what it held: a
        // save replaces the preset's file, never writes into it.
        const auto other =
            folder().getChildFile (c.symbolicLink ? "Private/Fat.xml" : "Live/Linked.xml").getFullPathName();
        ::unlink (other.toRawUTF8());
        if (c.symbolicLink)
        {
            ASSERT_TRUE (folder().getChildFile ("Private").createDirectory());
            ASSERT_EQ (::rename (fat().getFullPathName().toRawUTF8(), other.toRawUTF8()), 0);
            ASSERT_EQ (::symlink ("../Private/Fat.xml", fat().getFullPathName().toRawUTF8()), 0);
            presets.loadPreset ("Live/Fat");
            ASSERT_EQ (presets.currentPresetName, "Live/Fat") << "loaded through the link";
        }
        else
        {
            ASSERT_EQ (::link (fat().getFullPathName().toRawUTF8(), other.toRawUTF8()), 0);
        }

        const ScopedUmask mask (c.umask);
        const auto saved = saveModified ("Live/Fat");
        ASSERT_TRUE (saved.wasOk()) << saved.getErrorMessage();

        struct stat replacement
        {
        };
        ASSERT_EQ (::lstat (fat().getFullPathName().toRawUTF8(), &replacement), 0);
        EXPECT_TRUE (S_ISREG (replacement.st_mode));
        EXPECT_EQ (replacement.st_mode & 07777, c.earlier);
        EXPECT_TRUE (fat().loadFileAsString().contains ("PARAM")) << "the new state was written";
        EXPECT_EQ (juce::File (other).loadFileAsString(), "<Vexolund earlier=\"1\"/>");
    }
}

// A new file, and the subfolders SAVE makes for it, get what every other
// program gives them: 0666 and 0777 less the umask. Narrower, a shared
// preset library would be closed to its other users without a word.
TEST_F (PresetSaveReplaceTest, ANewFileAndItsNewFoldersGetTheUsualModesLessTheUmask)
{
    struct Case
    {
        mode_t umask;
        mode_t file;
        mode_t folders;
    };
    const Case cases[] = { { 022, 0644, 0755 }, { 077, 0600, 0700 }, { 002, 0664, 0775 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String::formatted ("umask %03o", (unsigned) c.umask));
        folder().getChildFile ("New Pack").deleteRecursively();
        const ScopedUmask mask (c.umask);
        ASSERT_TRUE (saveModified ("New Pack/Sub/Bass").wasOk());
        EXPECT_EQ (statusOf (folder().getChildFile ("New Pack/Sub/Bass.xml")).st_mode & 07777, c.file);
        EXPECT_EQ (statusOf (folder().getChildFile ("New Pack/Sub")).st_mode & 07777, c.folders);
        EXPECT_EQ (statusOf (folder().getChildFile ("New Pack")).st_mode & 07777, c.folders);
    }
}

TEST_F (PresetSaveReplaceTest, AReplacementKeepsTheEarlierGroupWhereTheUserMaySetIt)
{
    // A group that neither root nor anyone else is a member of.
    constexpr gid_t otherGroup = 4242;
    writeEarlierFile (0640);
    if (::chown (fat().getFullPathName().toRawUTF8(), (uid_t) -1, otherGroup) != 0)
        GTEST_SKIP() << "giving a file a group of which the user is no member needs root";

    {
        SCOPED_TRACE ("root may set any group");
        ASSERT_TRUE (saveModified ("Live/Fat").wasOk());
        EXPECT_EQ (statusOf (fat()).st_gid, otherGroup);
        EXPECT_EQ (statusOf (fat()).st_mode & 07777, 0640u);
    }

    struct Case
    {
        mode_t earlier;
        mode_t replacement; // the group's rights no more than the others'
    };
    const Case cases[] = { { 0640, 0600 }, { 0664, 0644 }, { 0604, 0604 }, { 0660, 0600 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String::formatted ("a user outside the group, earlier mode %o", (unsigned) c.earlier));
        writeEarlierFile (c.earlier);
        ASSERT_EQ (::chown (fat().getFullPathName().toRawUTF8(), (uid_t) -1, otherGroup), 0);

        juce::Result saved = juce::Result::ok();
        vexotest::callWithoutRootsFileRights ([&] { saved = saveModified ("Live/Fat"); });
        ASSERT_TRUE (saved.wasOk()) << saved.getErrorMessage();
        EXPECT_EQ (statusOf (fat()).st_gid, ::getegid()) << "the group could not be kept";
        EXPECT_EQ (statusOf (fat()).st_mode & 07777, c.replacement);
    }
}

TEST_F (PresetSaveReplaceTest, NamesBeginningWithATildeAreSavedInPlace)
{
    // Started from a folder the user cannot write to, as from "/": a
    // temporary file that did not lie beside the preset, where a name that
    // begins with "~" would be read as another user's home or as a path
    // from the working folder, could not be made there.
    const auto workingFolder = home.getFolder().getChildFile ("Read-only working folder");
    ASSERT_TRUE (workingFolder.createDirectory());
    ASSERT_EQ (::chmod (workingFolder.getFullPathName().toRawUTF8(), 0555), 0);

    for (const auto* name : { "~tilde", "x/~inner", "~/x", "~" })
    {
        SCOPED_TRACE (name);
        // Joined by hand: getChildFile would read a leading "~" as home.
        const juce::File file (folder().getFullPathName() + "/" + name + ".xml");

        juce::Result saved = juce::Result::ok();
        vexotest::callInWorkingFolder (workingFolder.getFullPathName().toStdString(),
                                       [&] { saved = saveModified (name); });
        EXPECT_TRUE (saved.wasOk()) << saved.getErrorMessage();
        EXPECT_EQ (presets.currentPresetName, name);
        EXPECT_FALSE (presets.isModified());
        EXPECT_TRUE (file.existsAsFile());
        EXPECT_TRUE (presets.getAvailablePresets().contains (name));

        const auto sub = value ("sub");
        presets.loadFactoryPreset ("Factory/02 Bass Glue");
        presets.loadPreset (name);
        EXPECT_FLOAT_EQ (value ("sub"), sub) << "the saved file loads";
    }

    // Nothing went to the home folder or the working folder.
    for (const auto* stray : { "tilde.xml", "x.xml", "x" })
        EXPECT_FALSE (home.getFolder().getChildFile (stray).exists()) << stray;
    EXPECT_EQ (workingFolder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    ::chmod (workingFolder.getFullPathName().toRawUTF8(), 0755);
}
} // namespace
