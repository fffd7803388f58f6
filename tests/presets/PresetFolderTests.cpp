// The preset list kept between calls: it must always equal what a fresh
// walk of the folder gives, see files that come and go outside the program
// (also within the file system's timestamp steps), and not read a settled
// folder again.

#include "FileSystemSettings.h"
#include "FileTimes.h"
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

timespec statusChangeTime (const juce::File& folder)
{
    struct stat info
    {
    };
    EXPECT_EQ (::stat (folder.getFullPathName().toRawUTF8(), &info), 0);
    return info.st_ctim;
}

void setModificationTime (const juce::File& folder, timespec time)
{
    const timespec times[2] = { time, time };
    ASSERT_EQ (::utimensat (AT_FDCWD, folder.getFullPathName().toRawUTF8(), times, 0), 0);
}

using vexotest::plusSeconds;
using vexotest::realTimeNow;
using vexotest::TestClock;

void writeFiles (const juce::File& folder, int count)
{
    folder.createDirectory();
    for (int i = 0; i < count; ++i)
    {
        const int fd = ::open (folder.getChildFile ("P" + juce::String (i) + ".xml").getFullPathName().toRawUTF8(),
                               O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC,
                               0644);
        ASSERT_GE (fd, 0);
        ::close (fd);
    }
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

    std::unique_ptr<vexolund::PresetFolderList> listWith (const TestClock& clock) const
    {
        return std::make_unique<vexolund::PresetFolderList> (
            juce::StringArray { "Factory/01 Deep Foundation" }, &VexolundPresetManager::isPresetName, clock);
    }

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

TEST_F (PresetFolderTest, SettledFolderIsNotReadAgainUntilItChanges)
{
    for (int i = 0; i < 50; ++i)
        writeFile (
            folder().getChildFile ("pack" + juce::String (i % 5)).getChildFile ("P" + juce::String (i) + ".xml"));

    const TestClock clock;
    const auto list = listWith (clock);
    const auto first = list->update (folder());
    for (int tick = 0; tick < 100; ++tick)
        EXPECT_EQ (list->update (folder()), first);
    EXPECT_EQ (list->scanCount(), 1) << "a settled folder is only looked at, not read";

    vexotest::waitForTheNextFileTime (folder().getChildFile ("pack3"), home.getFolder());
    writeFile (folder().getChildFile ("pack3/New.xml"));
    EXPECT_TRUE (list->update (folder()).contains ("pack3/New"));
    EXPECT_EQ (list->scanCount(), 2);

    list->markChanged();
    list->update (folder());
    EXPECT_EQ (list->scanCount(), 3) << "a change the program made itself is read at once";
}

// File systems keep times in steps: a folder changed twice within one step
// keeps its times, so a folder whose times lie near a look is read again at
// every look until they have settled. Whatever time a folder was given, the
// time of its last change (which nobody can set) settles: a folder dated in
// the future is not read again and again.
TEST_F (PresetFolderTest, AFolderChangedNearALookIsReadAgainUntilItsTimesSettle)
{
    struct Case
    {
        const char* what;
        double modifiedFromNow; // the folder's modification time, from now
        double lookAfterChange; // the wall clock at the looks, after the folder's last change
        bool readAgain;
    };
    const Case cases[] = {
        { "changed half a second before the look", 0.0, 0.5, true },
        { "changed 1.9 s before the look", 0.0, 1.9, true },
        { "changed 2.1 s before the look", 0.0, 2.1, false },
        { "changed an hour before the look", 0.0, 3600.0, false },
        { "changed a second after the look (a clock behind the file system's)", 0.0, -1.0, true },
        { "dated an hour back a second before the look", -3600.0, 1.0, true },
        { "dated an hour ahead ten seconds before the look", 3600.0, 10.0, false },
        { "dated a year ahead ten seconds before the look", 365.0 * 86400.0, 10.0, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        folder().deleteRecursively();
        const auto pack = folder().getChildFile ("Pack 1");
        writeFile (pack.getChildFile ("a.xml"));
        // The preset folder changed too, when the pack was made in it.
        setModificationTime (folder(), plusSeconds (realTimeNow(), c.modifiedFromNow));
        setModificationTime (pack, plusSeconds (realTimeNow(), c.modifiedFromNow));

        TestClock clock;
        clock.wall = plusSeconds (statusChangeTime (pack), c.lookAfterChange);
        const auto list = listWith (clock);
        list->update (folder());
        list->update (folder());
        list->update (folder());
        EXPECT_EQ (list->scanCount(), c.readAgain ? 3 : 1);

        // Once the times have settled, one more read, then none.
        clock.wall = plusSeconds (statusChangeTime (pack), 2.5);
        list->update (folder());
        const auto settled = list->scanCount();
        for (int tick = 0; tick < 5; ++tick)
            list->update (folder());
        EXPECT_EQ (list->scanCount(), settled);
        EXPECT_TRUE (list->update (folder()).contains ("Pack 1/a"));
    }
}

// A large tree whose look costs noticeable time is looked at again only
// after twenty times that cost; a smaller tree, or a cheap look, at every
// call.
TEST_F (PresetFolderTest, ALargeTreeIsLookedAtAgainAfterAPauseOfTwentyTimesTheLooksCost)
{
    struct Case
    {
        const char* what;
        int files;
        int subfolders;
        double lookMs;
        bool paused;
    };
    const Case cases[] = {
        { "1,999 files in one folder", 1999, 0, 10.0, false },
        { "2,000 files in one folder", 2000, 0, 10.0, true },
        { "199 folders", 0, 198, 10.0, false },
        { "200 folders", 0, 199, 10.0, true },
        { "2,000 files in 200 folders, looked at cheaply", 2000, 199, 0.5, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        folder().deleteRecursively();
        writeFiles (folder(), c.files);
        for (int i = 0; i < c.subfolders; ++i)
            ASSERT_TRUE (folder().getChildFile ("Pack " + juce::String (i)).createDirectory());

        TestClock clock;
        clock.msPerReading = c.lookMs;
        const auto list = listWith (clock);
        const double start = clock.ms;
        list->update (folder());

        vexotest::waitForTheNextFileTime (folder(), home.getFolder());
        writeFile (folder().getChildFile ("New.xml"));
        clock.ms = start + 15.0 * c.lookMs;
        EXPECT_EQ (list->update (folder()).contains ("New"), ! c.paused) << "15 times the cost later";
        clock.ms = start + 25.0 * c.lookMs;
        EXPECT_TRUE (list->update (folder()).contains ("New")) << "25 times the cost later";
    }
}

// An ordinary user's folder whose permissions change: chmod changes a
// folder's status-change time only, and a folder that could not be opened
// has nothing listed to compare.
TEST_F (PresetFolderTest, AFolderWhosePermissionsChangeIsReadAgain)
{
    struct Case
    {
        const char* what;
        const char* locked; // below the preset folder
        const char* name;
    };
    const Case cases[] = {
        { "a subfolder", "Locked", "Locked/l1" },
        { "a subfolder's subfolder", "Deep/Locked", "Deep/Locked/l1" },
        { "the preset folder itself", "", "l1" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ::chmod (folder().getFullPathName().toRawUTF8(), 0755);
        folder().deleteRecursively();
        const auto locked = juce::String (c.locked).isEmpty() ? folder() : folder().getChildFile (c.locked);
        writeFile (locked.getChildFile ("l1.xml"));
        const std::string path = locked.getFullPathName().toStdString();

        const TestClock clock;
        const auto list = listWith (clock);
        const auto listed = [&]
        {
            bool contains = false;
            vexotest::callWithoutRootsFileRights ([&] { contains = list->update (folder()).contains (c.name); });
            return contains;
        };

        const auto changeMode = [&] (mode_t mode)
        {
            vexotest::waitForTheNextFileTime (locked, home.getFolder());
            ASSERT_EQ (::chmod (path.c_str(), mode), 0);
        };

        EXPECT_TRUE (listed()) << "open";
        changeMode (0);
        EXPECT_FALSE (listed()) << "shut";
        const auto scans = list->scanCount();
        EXPECT_FALSE (listed());
        EXPECT_EQ (list->scanCount(), scans) << "a folder that stays shut is not read at every look";

        changeMode (0755);
        EXPECT_TRUE (listed()) << "opened";
        changeMode (0);
        EXPECT_FALSE (listed()) << "shut again";
        ::chmod (path.c_str(), 0755);
    }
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

    // A top-level one too.
    presets.loadPreset ("~tilde");
    set ("sub", 0.6f);
    EXPECT_TRUE (presets.saveCurrentPreset().wasOk());
    EXPECT_FALSE (presets.isModified());
    EXPECT_TRUE (tilde.loadFileAsString().contains ("0.6"));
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
