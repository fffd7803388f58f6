// The preset list kept between calls: it must always equal what a fresh
// walk of the folder gives, see files that come and go outside the program
// (also within the file system's timestamp steps), and not read a settled
// folder again.

#include "PresetTestFixture.h"
#include "documents/VexolundBoundedFileRead.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
void writeFile (const juce::File& file, const juce::String& text = "<Vexolund/>")
{
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (file.replaceWithText (text, false, false, nullptr)) << file.getFullPathName();
}

timespec modificationTime (const juce::File& folder)
{
    struct stat info
    {
    };
    EXPECT_EQ (::stat (folder.getFullPathName().toRawUTF8(), &info), 0);
    return info.st_mtim;
}

void setModificationTime (const juce::File& folder, timespec time)
{
    const timespec times[2] = { time, time };
    ASSERT_EQ (::utimensat (AT_FDCWD, folder.getFullPathName().toRawUTF8(), times, 0), 0);
}

// Every folder of the tree an hour old, as a folder nobody touched lately.
void settle (const juce::File& root)
{
    timespec old {};
    ::clock_gettime (CLOCK_REALTIME, &old);
    old.tv_sec -= 3600;
    setModificationTime (root, old);
    for (const auto& f : root.findChildFiles (juce::File::findDirectories, true, "*", juce::File::FollowSymlinks::no))
        setModificationTime (f, old);
}

// The list the simple way: every regular *.xml file in the order the
// system lists each folder, descending where a subfolder is met, each
// name checked against all earlier ones.
void referenceWalk (const std::string& folder, const std::string& prefix, juce::StringArray& names)
{
    std::vector<std::string> entries;
    if (DIR* dir = ::opendir (folder.c_str()))
    {
        while (const auto* e = ::readdir (dir))
            if (std::string (e->d_name) != "." && std::string (e->d_name) != "..")
                entries.emplace_back (e->d_name);
        ::closedir (dir);
    }
    for (const auto& entry : entries)
    {
        struct stat info
        {
        };
        const auto path = folder + "/" + entry;
        if (::lstat (path.c_str(), &info) != 0)
            continue;
        if (S_ISDIR (info.st_mode))
            referenceWalk (path, prefix + entry + "/", names);
        else if (S_ISREG (info.st_mode) && entry.size() >= 4 && entry.substr (entry.size() - 4) == ".xml")
        {
            const auto name = juce::String::fromUTF8 ((prefix + entry).c_str(), (int) (prefix + entry).size() - 4);
            if (! names.contains (name, true))
                names.add (name);
        }
    }
}

class PresetFolderTest : public vexotest::ProcessorStateTest
{
protected:
    juce::File folder() const { return home.presetFolder(); }

    juce::StringArray referenceList() const
    {
        juce::StringArray names { "Factory/01 Deep Foundation",
                                  "Factory/02 Bass Glue",
                                  "Factory/03 Small Speaker",
                                  "Factory/04 Wreck the Trawl" };
        referenceWalk (folder().getFullPathName().toStdString(), {}, names);
        return names;
    }
};

TEST_F (PresetFolderTest, ManyFilesWithCaseTwinsListAsTheSimpleWalkDoes)
{
    // Case twins within a folder, across folders and of the factory names,
    // beyond ASCII too; the order of a real directory listing decides which
    // twin stays.
    const char* const stems[] = { "Bass", "bass", "BASS", "Ärger", "ärger", "Straße", "STRASSE", "ß" };
    for (int i = 0; i < 1500; ++i)
        writeFile (folder()
                       .getChildFile ("pack" + juce::String (i % 7))
                       .getChildFile (stems[i % 8] + juce::String (i / 8) + ".xml"));
    for (int i = 0; i < 300; ++i)
        writeFile (folder().getChildFile (juce::String (stems[i % 8]) + juce::String (i % 50) + ".xml"));
    writeFile (folder().getChildFile ("FACTORY/02 bass glue.xml"));
    writeFile (folder().getChildFile ("Factory/05 New.xml"));

    const auto reference = referenceList();
    const auto list = presets.getAvailablePresets();
    EXPECT_EQ (list, reference);
    EXPECT_GT (list.size(), 1000);

    // The position the preset bar shows is the list's own, for names in any
    // letter case and for names not listed.
    for (const auto& name : { juce::String ("pack3/BASS3"),
                              juce::String ("PACK3/bass3"),
                              juce::String ("ÄRGER3"),
                              juce::String ("strasse5"),
                              juce::String ("factory/02 BASS GLUE"),
                              juce::String ("Factory/05 new"),
                              juce::String ("not/there"),
                              juce::String() })
        EXPECT_EQ (presets.indexOfPreset (name), list.indexOf (name, true)) << name;
}

TEST_F (PresetFolderTest, FilesAddedOrRemovedOutsideShowAtTheNextCall)
{
    const auto live = folder().getChildFile ("Live");
    writeFile (live.getChildFile ("Fat.xml"));
    EXPECT_EQ (presets.getAvailablePresets(), referenceList());

    struct Step
    {
        const char* what;
        std::function<void()> change;
    };
    const Step steps[] = {
        { "a file added to a subfolder", [&] { writeFile (live.getChildFile ("Thin.xml")); } },
        { "a file added to the top", [&] { writeFile (folder().getChildFile ("Top.xml")); } },
        { "a file removed", [&] { EXPECT_TRUE (live.getChildFile ("Fat.xml").deleteFile()); } },
        { "a new subfolder", [&] { writeFile (folder().getChildFile ("a/b/c/Deep.xml")); } },
        { "a subfolder renamed",
          [&] { EXPECT_TRUE (folder().getChildFile ("a").moveFileTo (folder().getChildFile ("z"))); } },
        { "a file replaced by a FIFO",
          [&]
          {
              EXPECT_TRUE (folder().getChildFile ("Top.xml").deleteFile());
              EXPECT_EQ (::mkfifo (folder().getChildFile ("Top.xml").getFullPathName().toRawUTF8(), 0644), 0);
          } },
        { "the whole folder removed", [&] { EXPECT_TRUE (folder().deleteRecursively()); } },
        { "the folder made again", [&] { writeFile (folder().getChildFile ("Back.xml")); } },
    };

    for (const auto& step : steps)
    {
        step.change();
        EXPECT_EQ (presets.getAvailablePresets(), referenceList()) << step.what;
        EXPECT_EQ (presets.indexOfPreset (referenceList()[referenceList().size() - 1]), referenceList().size() - 1)
            << step.what;
    }
}

TEST_F (PresetFolderTest, ChangeThatKeepsTheFolderTimeStillShows)
{
    // File systems keep times in steps: a folder changed twice within one
    // step keeps its time. Stand in for that by putting the time back.
    writeFile (folder().getChildFile ("First.xml"));
    const auto before = modificationTime (folder());
    EXPECT_EQ (presets.getAvailablePresets(), referenceList());

    writeFile (folder().getChildFile ("Second.xml"));
    setModificationTime (folder(), before);

    EXPECT_TRUE (presets.getAvailablePresets().contains ("Second"));
}

TEST_F (PresetFolderTest, SettledFolderIsNotReadAgainUntilItChanges)
{
    for (int i = 0; i < 50; ++i)
        writeFile (
            folder().getChildFile ("pack" + juce::String (i % 5)).getChildFile ("P" + juce::String (i) + ".xml"));
    settle (folder());

    vexolund::PresetFolderList list (juce::StringArray { "Factory/01 Deep Foundation" },
                                     &VexolundPresetManager::isPresetName);
    const auto first = list.update (folder());
    for (int tick = 0; tick < 100; ++tick)
        EXPECT_EQ (list.update (folder()), first);
    EXPECT_EQ (list.scanCount(), 1) << "a settled folder is only looked at, not read";

    writeFile (folder().getChildFile ("pack3/New.xml"));
    EXPECT_TRUE (list.update (folder()).contains ("pack3/New"));
    EXPECT_EQ (list.scanCount(), 2);

    list.markChanged();
    list.update (folder());
    EXPECT_EQ (list.scanCount(), 3) << "a change the program made itself is read at once";
}

TEST_F (PresetFolderTest, NamesWithALeadingTildeLoad)
{
    // "~" at the start of a name is no home folder: the file is in the
    // preset folder like any other.
    auto text = [] (float sub)
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Vexolund><PARAM id=\"sub\" value=\"" + juce::String (sub)
               + "\"/></Vexolund>\n";
    };
    // (Joined by hand: getChildFile would also read the "~" as home.)
    const juce::File tilde (folder().getFullPathName() + "/~tilde.xml");
    writeFile (tilde, text (0.25f));
    writeFile (juce::File (folder().getFullPathName() + "/x/~inner.xml"), text (0.75f));

    const auto list = presets.getAvailablePresets();
    ASSERT_TRUE (list.contains ("~tilde"));
    ASSERT_TRUE (list.contains ("x/~inner"));

    presets.loadPreset ("~tilde");
    EXPECT_EQ (presets.currentPresetName, "~tilde");
    EXPECT_FLOAT_EQ (value ("sub"), 0.25f);

    presets.loadPreset ("x/~inner");
    EXPECT_EQ (presets.currentPresetName, "x/~inner");
    EXPECT_FLOAT_EQ (value ("sub"), 0.75f);

    // It also saves in place, through a temporary file beside it.
    set ("sub", 0.5f);
    EXPECT_TRUE (presets.saveCurrentPreset().wasOk());
    EXPECT_FALSE (presets.isModified());
    presets.loadFactoryPreset ("Factory/02 Bass Glue");
    presets.loadPreset ("x/~inner");
    EXPECT_FLOAT_EQ (value ("sub"), 0.5f);
    EXPECT_EQ (folder().getChildFile ("x").getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);

    // A top-level name starting with "~" is still not written.
    presets.loadPreset ("~tilde");
    set ("sub", 0.6f);
    const auto saved = presets.saveCurrentPreset();
    EXPECT_TRUE (saved.failed());
    EXPECT_TRUE (presets.isModified());
    EXPECT_TRUE (tilde.loadFileAsString().contains ("0.25"));
}

TEST_F (PresetFolderTest, PresetPathThatIsNoRegularFileLoadsTheFactoryPreset)
{
    // A FIFO would block the message thread in open() for ever; a device
    // would be read without end.
    const auto fifo = folder().getChildFile ("Factory/02 Bass Glue.xml");
    fifo.getParentDirectory().createDirectory();
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0644), 0);

    presets.loadPreset ("Factory/02 Bass Glue");
    EXPECT_EQ (presets.currentPresetName, "Factory/02 Bass Glue");
    EXPECT_FLOAT_EQ (value ("output"), -1.0f) << "the factory row";
}

TEST (BoundedRead, ReadsOnlyRegularFilesAndNeverWaits)
{
    vexotest::ScopedTempHome home;
    const auto fifo = home.getFolder().getChildFile ("fifo");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0644), 0);
    const auto link = home.getFolder().getChildFile ("zero");
    ASSERT_EQ (::symlink ("/dev/zero", link.getFullPathName().toRawUTF8()), 0);
    const auto regular = home.getFolder().getChildFile ("regular");
    ASSERT_TRUE (regular.replaceWithText ("<a/>"));
    const auto linkToRegular = home.getFolder().getChildFile ("link");
    ASSERT_EQ (::symlink (regular.getFullPathName().toRawUTF8(), linkToRegular.getFullPathName().toRawUTF8()), 0);

    struct Case
    {
        juce::File file;
        bool read;
    };
    const Case cases[] = {
        { fifo, false },
        { link, false },
        { juce::File ("/dev/zero"), false },
        { home.getFolder(), false },
        { regular, true },
        { linkToRegular, true },
        { home.getFolder().getChildFile ("missing"), false },
    };
    for (const auto& c : cases)
    {
        const auto bytes = vexolund::readFileAtMost (c.file, 1024);
        EXPECT_EQ (bytes.has_value(), c.read) << c.file.getFullPathName();
        if (c.read)
        {
            EXPECT_EQ (bytes->toString(), "<a/>");
        }
    }
}
} // namespace
