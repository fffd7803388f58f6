// User preset files: the list, loading by name, saving, and keeping every
// file access inside the preset folder.

#include "PresetTestFixture.h"
#include "documents/VexolundXmlGate.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{
using namespace vexolund;

// The four factory names in the order the list must start with them; every list a test compares
// begins with these four and adds user files after them.
const char* const factoryNames[] = {
    "Factory/01 Deep Foundation",
    "Factory/02 Bass Glue",
    "Factory/03 Small Speaker",
    "Factory/04 Wreck the Trawl",
};

// Only this array is read, so the count of 4 must grow with it if a factory row is added.
juce::StringArray factoryList() { return juce::StringArray (factoryNames, 4); }

// Builds a small preset document whose root tag is chosen by the caller and whose one PARAM sets
// "sub". The caller's root lets a test check that a tag other than Vexolund is kept.
juce::String presetText (const juce::String& root, const juce::String& subValue)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + root + "><PARAM id=\"sub\" value=\"" + subValue + "\"/></"
           + root + ">\n";
}

// The parent folder is made first, so nested names such as "a/C.xml" or "Factory/02 Bass Glue.xml"
// can be written. A null line-ending argument leaves the text's own line ends as given.
void writeFile (const juce::File& file, const juce::String& text)
{
    file.getParentDirectory().createDirectory();
    // A failed ASSERT here leaves only this helper, not the calling test.
    ASSERT_TRUE (file.replaceWithText (text, false, false, nullptr)) << file.getFullPathName();
}

class UserPresetTest : public vexotest::ProcessorStateTest
{
protected:
    // The folder the preset manager lists, loads from and saves to, as set up by the temporary
    // home.
    juce::File folder() const { return home.presetFolder(); }

    // Every file below the temporary home, links not followed, so that a
    // write anywhere in it shows.
    juce::StringArray filesUnderHome() const
    {
        // Links are not followed, so the walk neither leaves the home through "Linked" nor loops.
        // Sorting case-sensitively gives two snapshots a fixed order, so they can be compared as
        // arrays.
        juce::StringArray paths;
        for (const auto& f :
             home.getFolder().findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no))
            paths.add (f.getFullPathName());
        paths.sort (false);
        return paths;
    }
};

//==============================================================================
TEST_F (UserPresetTest, EmptyFolderListsTheFactoryPresetsOnly)
{
    // With nothing written, the list holds the four factory rows and no user names.
    EXPECT_EQ (presets.presetDirectory(), folder());
    EXPECT_EQ (presets.getAvailablePresets(), factoryList());
}

TEST_F (UserPresetTest, ListAddsFilesInSearchOrderWithoutCaseDuplicates)
{
    writeFile (folder().getChildFile ("B.xml"), presetText ("Vexolund", "0.1"));
    writeFile (folder().getChildFile ("a/C.xml"), presetText ("Vexolund", "0.2"));
    writeFile (folder().getChildFile ("b.xml"), presetText ("Vexolund", "0.3"));
    writeFile (folder().getChildFile (".xml"), presetText ("Vexolund", "0.4"));
    writeFile (folder().getChildFile ("Upper.XML"), presetText ("Vexolund", "0.5"));
    writeFile (folder().getChildFile ("notes.txt"), "x");
    writeFile (folder().getChildFile ("factory/02 bass glue.xml"), presetText ("Vexolund", "0.6"));
    // A folder named like a preset file is not a file and must not be listed.
    folder().getChildFile ("Folder.xml").createDirectory();

    const auto list = presets.getAvailablePresets();

    // 7 is 4 factory rows plus 3 user names: one of B and b, "a/C", and "" from ".xml".
    // "Upper.XML", notes.txt, the folder and the lower-case copy of a factory name add nothing.
    ASSERT_EQ (list.size(), 7) << list.joinIntoString (" | ");
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (list[i], factoryNames[i]);

    // Which of B and b survives depends on the order the folder lists them.
    juce::StringArray searchOrder;
    // The expected user part is rebuilt from the same recursive listing that gives the search
    // order. The extension is removed by dropping its 4 characters.
    for (const auto& f : folder().findChildFiles (juce::File::findFiles, true, "*.xml"))
        searchOrder.add (f.getRelativePathFrom (folder()).dropLastCharacters (4));
    // Whichever of B and b the listing gives first is kept. The other is removed as a duplicate
    // that differs only in case, and so is the lower-case copy of "Factory/02 Bass Glue".
    const juce::String bFirst = searchOrder.indexOf ("B") < searchOrder.indexOf ("b") ? "B" : "b";
    searchOrder.removeString (bFirst == "B" ? "b" : "B");
    searchOrder.removeString ("factory/02 bass glue");

    juce::StringArray userPart;
    for (int i = 4; i < list.size(); ++i)
        userPart.add (list[i]);
    EXPECT_EQ (userPart, searchOrder);
    EXPECT_TRUE (userPart.contains ("a/C"));
    // The file ".xml" is listed under the empty name.
    EXPECT_TRUE (userPart.contains (""));
}

TEST_F (UserPresetTest, FileWithEmptyNameIsListedAndLoads)
{
    writeFile (folder().getChildFile (".xml"), presetText ("Vexolund", "0.321"));

    // The empty name is a file name like any other, so the load reads ".xml" and clears the
    // marker.
    presets.loadPreset ("");

    EXPECT_NEAR (value (ParamIds::sub), 0.321f, 1.0e-6f);
    EXPECT_EQ (presets.currentPresetName, "");
    EXPECT_FALSE (presets.isModified());
}

TEST_F (UserPresetTest, UserFileShadowsFactoryNameButNotTheFactoryTable)
{
    writeFile (folder().getChildFile ("Factory/02 Bass Glue.xml"), presetText ("Vexolund", "0.9"));
    writeFile (folder().getChildFile ("Factory/01 Deep Foundation.xml"), presetText ("Vexolund", "0.8"));

    // A user file at a factory path does not add a second row to the list.
    EXPECT_EQ (presets.getAvailablePresets(), factoryList());

    presets.loadPreset ("Factory/02 Bass Glue");
    // The user file is preferred when loading by name. It sets only "sub", and "output" reads 0
    // after the load.
    EXPECT_NEAR (value (ParamIds::sub), 0.9f, 1.0e-6f);
    EXPECT_EQ (value (ParamIds::output), 0.0f);
    EXPECT_EQ (presets.currentPresetName, "Factory/02 Bass Glue");

    // loadFactoryPreset reads only the table, so the file's 0.9 is ignored and the row's 0.28 and
    // -1 apply.
    presets.loadFactoryPreset ("Factory/02 Bass Glue");
    EXPECT_NEAR (value (ParamIds::sub), 0.28f, 1.0e-6f);
    EXPECT_NEAR (value (ParamIds::output), -1.0f, 1.0e-6f);

    presets.loadFactoryPreset ("Factory/01 Deep Foundation");
    EXPECT_NEAR (value (ParamIds::sub), 0.45f, 1.0e-6f);
}

// A factory name whose file cannot be used falls back to the table.
TEST_F (UserPresetTest, UnusableFileFallsBackToTheFactoryRow)
{
    // Each case puts something unusable at the preset's path, or nothing at all, before the same
    // load is tried.
    struct Case
    {
        const char* what;
        std::function<void (const juce::File&)> make;
    };
    const Case cases[] = {
        { "no file", [] (const juce::File&) {} },
        { "empty file", [] (const juce::File& f) { writeFile (f, ""); } },
        { "malformed file",
          [] (const juce::File& f) { writeFile (f, "<Vexolund><PARAM id=\"sub\" value=\"0.9\"/>"); } },
        { "folder", [] (const juce::File& f) { f.createDirectory(); } },
        // Sparse: no disk space, but reading it whole would ask for 64 GiB.
        { "file far beyond the size limit",
          [] (const juce::File& f)
          {
              writeFile (f, presetText ("Vexolund", "0.9"));
              // The cast comes before the shift: 64 << 30 is 2^36 bytes and does not fit a 32-bit
              // int.
              ASSERT_EQ (::truncate (f.getFullPathName().toRawUTF8(), (off_t) 64 << 30), 0);
          } },
    };

    const auto file = folder().getChildFile ("Factory/03 Small Speaker.xml");
    for (const auto& c : cases)
    {
        // Removes the file or folder the previous case left, so each case starts from an empty
        // path.
        file.deleteRecursively();
        c.make (file);
        // Starting from another row and then moving "sub" to 0.5 means the fallback has to
        // overwrite the state and clear the marker.
        presets.loadFactoryPreset ("Factory/01 Deep Foundation");
        set (ParamIds::sub, 0.5f);

        presets.loadPreset ("Factory/03 Small Speaker");

        // The table row for Small Speaker has "sub" at 0.08 and "drive" at 1.
        EXPECT_NEAR (value (ParamIds::sub), 0.08f, 1.0e-6f) << c.what;
        EXPECT_EQ (value (ParamIds::drive), 1.0f) << c.what;
        EXPECT_EQ (presets.currentPresetName, "Factory/03 Small Speaker") << c.what;
        EXPECT_FALSE (presets.isModified()) << c.what;
    }
}

// A preset file is read up to the size limit of a document and no further:
// a file of exactly the limit is a preset like any other, one byte more is
// not read and the factory row stands in.
TEST_F (UserPresetTest, FileOfExactlyTheSizeLimitLoadsAndOneByteMoreFallsBack)
{
    // The case at the limit must load the file's 0.9. The case one byte over must fall back to the
    // row's 0.08.
    const auto limit = vexolund::stateDocumentLimits.maxBytes;
    const auto file = folder().getChildFile ("Factory/03 Small Speaker.xml");

    struct Case
    {
        std::size_t bytes;
        float sub;
    };
    for (const auto& c : { Case { limit, 0.9f }, Case { limit + 1, 0.08f } })
    {
        SCOPED_TRACE (juce::String ((juce::int64) c.bytes) + " bytes");
        // A valid preset, its size made up by a comment inside the root.
        const std::string head = "<Vexolund><PARAM id=\"sub\" value=\"0.9\"/><!--";
        const std::string tail = "--></Vexolund>";
        // Guards the unsigned subtraction on the next line, which would wrap if the requested size
        // were smaller than the head and tail together.
        ASSERT_GT (c.bytes, head.size() + tail.size());
        // A run of 'x' inside the comment fills the gap, so the text is exactly c.bytes long and
        // still valid XML.
        const auto text = head + std::string (c.bytes - head.size() - tail.size(), 'x') + tail;
        ASSERT_EQ (text.size(), c.bytes);
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (file.replaceWithData (text.data(), text.size()));

        presets.loadFactoryPreset ("Factory/01 Deep Foundation");
        presets.loadPreset ("Factory/03 Small Speaker");

        EXPECT_NEAR (value (ParamIds::sub), c.sub, 1.0e-6f);
        EXPECT_EQ (presets.currentPresetName, "Factory/03 Small Speaker");
        EXPECT_FALSE (presets.isModified());
    }
}

TEST_F (UserPresetTest, UnknownNameWithoutFileChangesNothing)
{
    set (ParamIds::bite, 0.6f);
    // The host state is taken after "bite" changes, so an unchanged state and a still-set marker
    // show the load did nothing.
    const auto before = hostState();

    presets.loadPreset ("Missing/Preset");

    EXPECT_EQ (hostState(), before);
    EXPECT_TRUE (presets.isModified());
}

TEST_F (UserPresetTest, LoadedFileReplacesTheWholeState)
{
    // The file has a foreign root, an attribute, an unknown child, a "mix" of 7 and no "drive".
    writeFile (folder().getChildFile ("Odd.xml"),
               "<Strange flavour=\"x\"><PARAM id=\"mix\" value=\"7\"/><PARAM id=\"bite\" value=\"0.3\"/>"
               "<Memo id=\"none\"/></Strange>");
    set (ParamIds::drive, 1.0f);

    presets.loadPreset ("Odd");

    // "drive" is missing from the file and does not keep its 1.0, so the load replaced the state
    // rather than merging into it.
    EXPECT_EQ (value (ParamIds::drive), 0.0f);
    // The stored 7 reads back as 1.0.
    EXPECT_EQ (value (ParamIds::mix), 1.0f);
    EXPECT_NEAR (value (ParamIds::bite), 0.3f, 1.0e-6f);
    EXPECT_EQ (presets.currentPresetName, "Odd");
    EXPECT_FALSE (presets.isModified());

    // Saving under a new name writes the loaded tree as it was loaded: its root tag, its attribute
    // and its Memo child.
    presets.currentPresetName = "Odd2";
    presets.saveCurrentPreset();
    const auto saved = juce::parseXML (folder().getChildFile ("Odd2.xml"));
    ASSERT_NE (saved, nullptr);
    EXPECT_EQ (saved->getTagName(), "Strange");
    EXPECT_EQ (saved->getStringAttribute ("flavour"), "x");
    EXPECT_NE (saved->getChildByName ("Memo"), nullptr);

    // A factory load puts the Vexolund root back.
    presets.loadFactoryPreset ("Factory/02 Bass Glue");
    EXPECT_EQ (processor.apvts.state.getType().toString(), "Vexolund");
}

//==============================================================================
TEST_F (UserPresetTest, SaveIntoNewSubfolderWithCrLfAndNoCurrentPreset)
{
    presets.currentPresetName = "Live/Fat";
    set (ParamIds::sub, 0.123f);
    set (ParamIds::killTrench, 1.0f);
    ASSERT_TRUE (presets.isModified());

    // "Live" does not exist yet, so the save has to make the subfolder.
    presets.saveCurrentPreset();

    const auto file = folder().getChildFile ("Live").getChildFile ("Fat.xml");
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_FALSE (presets.isModified());
    EXPECT_EQ (presets.currentPresetName, "Live/Fat");
    EXPECT_TRUE (presets.getAvailablePresets().contains ("Live/Fat"));

    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    const auto text = bytes.toString();
    // The file starts with the XML declaration, then an empty line, then the root, each line
    // ending in CR LF. The preset's own name is not stored in it.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Vexolund>\r\n")) << text;
    EXPECT_FALSE (text.contains ("currentPreset"));
    // Once every CR LF pair is removed, any CR or LF left over was a lone line end.
    EXPECT_EQ (text.replace ("\r\n", "").indexOfAnyOf ("\r\n"), -1) << "bare CR or LF";
    EXPECT_TRUE (text.endsWith ("</Vexolund>\r\n"));
    // The saved root has ten child elements.
    EXPECT_EQ (juce::parseXML (text)->getNumChildElements(), 10);

    // The values are moved away before reloading, so matching values come from the file.
    set (ParamIds::sub, 0.9f);
    set (ParamIds::killTrench, 0.0f);
    presets.loadPreset ("Live/Fat");
    EXPECT_NEAR (value (ParamIds::sub), 0.123f, 1.0e-6f);
    EXPECT_EQ (value (ParamIds::killTrench), 1.0f);
    EXPECT_FALSE (presets.isModified());
}

// Names that the list can hold must be saved where the list found them.
TEST_F (UserPresetTest, ListableNamesSaveInPlace)
{
    struct Case
    {
        const char* name;
        const char* relativeFile;
        const char* storedName;
    };
    // Each row gives the name as typed, the file it must make and the name kept afterwards. The
    // only row that differs is the spaced name, which is trimmed to "Spaced Out". Dots and tildes
    // are kept as literal characters.
    const Case cases[] = {
        { "Factory/01 Deep Foundation", "Factory/01 Deep Foundation.xml", "Factory/01 Deep Foundation" },
        { "  Spaced Out \t", "Spaced Out.xml", "Spaced Out" },
        { "Deep/er/Fold/x", "Deep/er/Fold/x.xml", "Deep/er/Fold/x" },
        { "..x", "..x.xml", "..x" },
        { "a/...", "a/....xml", "a/..." },
        { ".hidden", ".hidden.xml", ".hidden" },
        { "mid~tilde", "mid~tilde.xml", "mid~tilde" },
        { "New/~tilde first", "New/~tilde first.xml", "New/~tilde first" },
        { "New/~Fold/.dot", "New/~Fold/.dot.xml", "New/~Fold/.dot" },
    };

    for (const auto& c : cases)
    {
        presets.currentPresetName = c.name;
        set (ParamIds::mix, 0.5f);
        presets.saveCurrentPreset();

        EXPECT_TRUE (folder().getChildFile (c.relativeFile).existsAsFile()) << c.name;
        EXPECT_EQ (presets.currentPresetName, c.storedName) << c.name;
        EXPECT_FALSE (presets.isModified()) << c.name;
        EXPECT_TRUE (presets.getAvailablePresets().contains (c.storedName)) << c.name;
        // "mix" goes back to 1, so the next case's set to 0.5 is a change that marks the state
        // modified.
        set (ParamIds::mix, 1.0f);
    }
}

// A name that would leave the folder writes nothing and changes nothing, not
// even the modified marker.
TEST_F (UserPresetTest, NamesLeavingTheFolderAreNotSaved)
{
    const auto outside = home.getFolder().getChildFile ("outside");
    outside.createDirectory();
    // "Linked" is a link to a folder outside the preset folder. "Dangling.xml" is a link to a
    // missing file there. Saving through either would create a file outside.
    ASSERT_EQ (::symlink (outside.getFullPathName().toRawUTF8(),
                          folder().getChildFile ("Linked").getFullPathName().toRawUTF8()),
               0);
    ASSERT_EQ (::symlink (outside.getChildFile ("Target.xml").getFullPathName().toRawUTF8(),
                          folder().getChildFile ("Dangling.xml").getFullPathName().toRawUTF8()),
               0);

    // (A leading "~" is no home folder here: such names save in place.)
    const juce::String names[] = {
        "",
        "   ",
        "\t\n",
        "/Evil",
        home.getFolder().getChildFile ("Evil").getFullPathName(),
        "../Evil",
        "../../Evil",
        "Live/../../Evil",
        "Live/..",
        "..",
        " ../Evil",
        "Linked/Evil",
        "Linked/Deeper/Evil",
        "Dangling",
    };

    // One snapshot taken before the loop. Every name, blank, absolute, climbing or through a link,
    // must leave it unchanged.
    const auto filesBefore = filesUnderHome();
    for (const auto& name : names)
    {
        presets.currentPresetName = name;
        set (ParamIds::body, 0.9f);
        ASSERT_TRUE (presets.isModified());

        presets.saveCurrentPreset();

        EXPECT_EQ (filesUnderHome(), filesBefore) << '"' << name << '"';
        EXPECT_EQ (outside.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0) << '"' << name << '"';
        // A refused save keeps the name as typed, blanks included.
        EXPECT_EQ (presets.currentPresetName, name);
        EXPECT_TRUE (presets.isModified()) << '"' << name << '"';
        // "body" goes back to 0.35, so the next case's set to 0.9 sets the marker again.
        set (ParamIds::body, 0.35f);
    }
}

// A name that reaches a file outside the folder must not read it: the load
// falls back to the factory table, which knows no such name.
TEST_F (UserPresetTest, NamesLeavingTheFolderAreNotRead)
{
    const auto config = home.getFolder().getChildFile (".config/Vexolund");
    const auto outside = home.getFolder().getChildFile ("outside");
    // The same 0.9 preset is placed above the preset folder, in the home, and outside it where
    // only links reach it. Loading any of them would move "sub".
    writeFile (config.getChildFile ("Above.xml"), presetText ("Vexolund", "0.9"));
    writeFile (home.getFolder().getChildFile ("Home.xml"), presetText ("Vexolund", "0.9"));
    writeFile (outside.getChildFile ("Inside.xml"), presetText ("Vexolund", "0.9"));
    ASSERT_EQ (::symlink (outside.getFullPathName().toRawUTF8(),
                          folder().getChildFile ("Linked").getFullPathName().toRawUTF8()),
               0);
    ASSERT_EQ (::symlink (outside.getChildFile ("Inside.xml").getFullPathName().toRawUTF8(),
                          folder().getChildFile ("Leak.xml").getFullPathName().toRawUTF8()),
               0);

    const juce::String names[] = {
        "../Above",      "./../Above", "Sub/../../Above",
        "../../../Home", "~/Home",     home.getFolder().getChildFile ("Home").getFullPathName(),
        "Linked/Inside", "Leak",
    };

    // The state starts from a known row with "bite" changed. A refused load must leave the bytes,
    // the name and the set marker exactly as they were.
    presets.loadFactoryPreset ("Factory/02 Bass Glue");
    set (ParamIds::bite, 0.5f);
    const auto before = hostState();

    for (const auto& name : names)
    {
        presets.loadPreset (name);
        EXPECT_EQ (hostState(), before) << name;
        EXPECT_EQ (presets.currentPresetName, "Factory/02 Bass Glue") << name;
        EXPECT_TRUE (presets.isModified()) << name;
    }
}

// A document type declaration must not pull a file from elsewhere into a
// preset.
TEST_F (UserPresetTest, PresetFileCannotIncludeFilesFromElsewhere)
{
    // An entity in an external DTD would give "sub" the value 0.9 if the load resolved it.
    writeFile (home.getFolder().getChildFile ("values.dtd"), "<!ENTITY depth \"0.9\">");
    writeFile (folder().getChildFile ("Including.xml"),
               "<?xml version=\"1.0\"?>\n<!DOCTYPE Vexolund SYSTEM \""
                   + home.getFolder().getChildFile ("values.dtd").getFullPathName()
                   + "\">\n<Vexolund><PARAM id=\"sub\" value=\"&depth;\"/></Vexolund>\n");

    presets.loadPreset ("Including");

    // "sub" must end more than 0.01 away from 0.9, which shows the entity's value was not used.
    EXPECT_GT (std::abs (value (ParamIds::sub) - 0.9f), 0.01f);
}

// Symbolic links that stay inside the folder are ordinary folders and files.
TEST_F (UserPresetTest, LinksInsideTheFolderAreUsable)
{
    const auto real = folder().getChildFile ("Real");
    real.createDirectory();
    // "Alias" is a link to "Real", and both lie inside the preset folder.
    ASSERT_EQ (
        ::symlink (real.getFullPathName().toRawUTF8(), folder().getChildFile ("Alias").getFullPathName().toRawUTF8()),
        0);

    presets.currentPresetName = "Alias/Kick";
    set (ParamIds::sub, 0.7f);
    presets.saveCurrentPreset();
    // A save through the link lands in the real folder.
    EXPECT_TRUE (real.getChildFile ("Kick.xml").existsAsFile());

    set (ParamIds::sub, 0.1f);
    presets.loadPreset ("Alias/Kick");
    EXPECT_NEAR (value (ParamIds::sub), 0.7f, 1.0e-6f);
}
} // namespace

namespace
{
// The list holds only names that load and save in place: links are not
// followed, so a linked folder elsewhere or a link loop adds nothing.
TEST_F (UserPresetTest, ListSkipsLinksAndCannotLoop)
{
    writeFile (folder().getChildFile ("Real/A.xml"), presetText ("Vexolund", "0.1"));
    const auto elsewhere = home.getFolder().getChildFile ("elsewhere");
    writeFile (elsewhere.getChildFile ("B.xml"), presetText ("Vexolund", "0.2"));

    // A failed ASSERT leaves only this lambda, and the test goes on to the list check.
    auto link = [] (const juce::File& target, const juce::File& at)
    { ASSERT_EQ (::symlink (target.getFullPathName().toRawUTF8(), at.getFullPathName().toRawUTF8()), 0); };
    link (elsewhere, folder().getChildFile ("Shared"));
    link (folder(), folder().getChildFile ("loop"));
    link (elsewhere.getChildFile ("B.xml"), folder().getChildFile ("Linked.xml"));

    const auto names = presets.getAvailablePresets();
    // 5 is the 4 factory rows plus "Real/A". The linked folder, the looping link and the linked
    // file add nothing, and the walk ends.
    ASSERT_EQ (names.size(), 5);
    EXPECT_EQ (names[4], "Real/A");
}

// A file without some parameters leaves the framework's bare children in the
// state; they must carry the current values, or the marker could never clear.
TEST_F (UserPresetTest, LoadedFileWithMissingParametersStillClearsTheMarker)
{
    // The file sets only "sub". Every other parameter takes the framework's bare child.
    writeFile (folder().getChildFile ("Sparse.xml"),
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Vexolund><PARAM id=\"sub\" value=\"0.45\"/></Vexolund>");
    presets.loadPreset ("Sparse");
    ASSERT_EQ (presets.currentPresetName, "Sparse");
    ASSERT_FALSE (presets.isModified());

    // Moving "mix" away and back again shows the marker follows the values, not the fact that
    // something changed: it sets on 0.5 and clears on return to 1.0.
    set (ParamIds::mix, 0.5f);
    EXPECT_TRUE (presets.isModified());
    set (ParamIds::mix, 1.0f);
    EXPECT_FALSE (presets.isModified());

    presets.saveCurrentPreset();
    const auto saved = juce::XmlDocument::parse (folder().getChildFile ("Sparse.xml"));
    ASSERT_NE (saved, nullptr);
    // Each child the save writes carries a value, including those for parameters the file left
    // out.
    for (auto* child : saved->getChildIterator())
        EXPECT_TRUE (child->hasAttribute ("value")) << child->getStringAttribute ("id");
}
} // namespace
