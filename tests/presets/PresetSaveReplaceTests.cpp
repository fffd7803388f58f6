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
    };
    const Case cases[] = {
        { 0600, 022 }, { 0640, 022 }, { 0444, 022 }, { 0664, 022 }, { 0755, 022 }, { 0640, 077 }, { 0666, 022 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (
            juce::String::formatted ("earlier mode %o, umask %03o", (unsigned) c.earlier, (unsigned) c.umask));
        writeEarlierFile (c.earlier);
        const auto link = folder().getChildFile ("Live/Linked.xml");
        link.deleteFile();
        ASSERT_EQ (::link (fat().getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);

        const ScopedUmask mask (c.umask);
        const auto saved = saveModified ("Live/Fat");
        ASSERT_TRUE (saved.wasOk()) << saved.getErrorMessage();

        EXPECT_EQ (statusOf (fat()).st_mode & 07777, c.earlier);
        EXPECT_TRUE (fat().loadFileAsString().contains ("PARAM")) << "the new state was written";
        // A save replaces the file: another name for the earlier file keeps
        // what it held.
        EXPECT_EQ (link.loadFileAsString(), "<Vexolund earlier=\"1\"/>");
    }
}

TEST_F (PresetSaveReplaceTest, ANewFileGetsTheUsualModeLessTheUmask)
{
    struct Case
    {
        mode_t umask;
        mode_t mode;
    };
    const Case cases[] = { { 022, 0644 }, { 077, 0600 }, { 002, 0664 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String::formatted ("umask %03o", (unsigned) c.umask));
        fat().deleteFile();
        const ScopedUmask mask (c.umask);
        ASSERT_TRUE (saveModified ("Live/Fat").wasOk());
        EXPECT_EQ (statusOf (fat()).st_mode & 07777, c.mode);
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
    for (const auto* name : { "~tilde", "x/~inner", "~/x", "~" })
    {
        SCOPED_TRACE (name);
        // Joined by hand: getChildFile would read a leading "~" as home.
        const juce::File file (folder().getFullPathName() + "/" + name + ".xml");

        const auto saved = saveModified (name);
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

    // Nothing went to the home folder.
    for (const auto* stray : { "tilde.xml", "x.xml", "x" })
        EXPECT_FALSE (home.getFolder().getChildFile (stray).exists()) << stray;
}
} // namespace
