// The preset bar: the preset text, stepping with wrap-around, the preset
// menu and its result, SAVE and INIT.

#include "EditorTestSupport.h"

#include "processor/VexolundParameters.h"

namespace
{
using namespace vexotest;
namespace ids = vexolund::ParamIds;

// Every test starts with the editor on "Factory/01 Deep Foundation", which is four factory presets
// long before any user files are written.
class PresetBarTest : public EditorFixture
{
protected:
    VexolundPresetManager& presets() { return processor.presetManager; }
    // Positions in the display are indexes in this list plus one.
    juce::StringArray names() { return presets().getAvailablePresets(); }

    // A user preset file of the current state with DEPTH at the given value.
    void writeUserPreset (const juce::String& name, float depth)
    {
        // The DEPTH value is kept and restored afterwards, so writing a file leaves the live state
        // as it was.
        const auto before = value (ids::sub);
        set (ids::sub, depth);
        auto file = home.presetFolder().getChildFile (name + ".xml");
        // Names with a slash become subfolders, so the parent directory is created first.
        file.getParentDirectory().createDirectory();
        auto xml = processor.apvts.copyState().createXml();
        // These ASSERTs return only from this helper on failure, not from the test.
        ASSERT_TRUE (xml != nullptr);
        ASSERT_TRUE (xml->writeTo (file));
        set (ids::sub, before);
    }

    // Runs the button's click handler directly, with no mouse event.
    void click (const char* member) { Access::button (*editor, member).onClick(); }
};

TEST_F (PresetBarTest, TextShowsPositionNameInCapitalsAndModifiedMarker)
{
    // The position is two digits, then two spaces, then the name in capitals.
    EXPECT_EQ (editor->presetDisplay(), "01  DEEP FOUNDATION");

    set (ids::movement, 0.5f);
    // " *" marks a state that differs from the stored preset. It goes away once the value is back
    // at the stored 0.15.
    EXPECT_EQ (editor->presetDisplay(), "01  DEEP FOUNDATION *");
    set (ids::movement, 0.15f);
    EXPECT_EQ (editor->presetDisplay(), "01  DEEP FOUNDATION") << "back at the stored value";

    presets().loadPreset ("Factory/04 Wreck the Trawl");
    EXPECT_EQ (editor->presetDisplay(), "04  WRECK THE TRAWL");
}

TEST_F (PresetBarTest, NamesOutsideTheListOrInOtherLetterCase)
{
    // Kept by a host state whose file is gone: position 01, its own name.
    presets().currentPresetName = "Live/Gone";
    EXPECT_EQ (editor->presetDisplay(), "01  LIVE/GONE");

    // Found ignoring case for the position; the name shown is the current one.
    presets().currentPresetName = "factory/03 small speaker";
    EXPECT_EQ (editor->presetDisplay(), "03  FACTORY/03 SMALL SPEAKER");
}

TEST_F (PresetBarTest, PositionsFromOneHundredHaveThreeDigits)
{
    for (int i = 0; i < 100; ++i)
        writeUserPreset ("Bank/P" + juce::String (i).paddedLeft ('0', 3), 0.5f);

    const auto list = names();
    ASSERT_EQ (list.size(), 104);
    presets().loadPreset (list[99]);
    // 4 factory presets and 100 user files make 104. Index 99 is position 100, which takes three
    // digits.
    EXPECT_TRUE (editor->presetDisplay().startsWith ("100  BANK/P")) << editor->presetDisplay();
    presets().loadPreset (list[103]);
    EXPECT_TRUE (editor->presetDisplay().startsWith ("104  BANK/P")) << editor->presetDisplay();
}

TEST_F (PresetBarTest, PreviousAndNextWrapAround)
{
    writeUserPreset ("Zed", 0.7f);
    writeUserPreset ("Bank/Ant", 0.6f);
    const auto list = names();
    // 4 factory presets plus the two files written above.
    ASSERT_EQ (list.size(), 6);
    const auto last = list[5];

    struct Step
    {
        juce::String from;
        const char* button;
        juce::String to;
    };
    // Steps wrap from first to last and back. A name that is not in the list counts as position 1,
    // so next goes to 02. An upper-case name is found ignoring case, so next from 03 goes to 04.
    const Step steps[] = {
        { "Factory/01 Deep Foundation", "previousPresetButton", last },
        { last, "nextPresetButton", "Factory/01 Deep Foundation" },
        { "Factory/02 Bass Glue", "nextPresetButton", "Factory/03 Small Speaker" },
        { "Factory/04 Wreck the Trawl", "nextPresetButton", list[4] },
        { "Live/Gone", "nextPresetButton", "Factory/02 Bass Glue" }, // not listed: counts as the first
        { "Live/Gone", "previousPresetButton", last },
        { "FACTORY/03 SMALL SPEAKER", "nextPresetButton", "Factory/04 Wreck the Trawl" },
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.from + " " + step.button);
        presets().currentPresetName = step.from;
        click (step.button);
        EXPECT_EQ (presets().currentPresetName, step.to);
    }
}

TEST_F (PresetBarTest, FactoryOnlyListWrapsAtBothEnds)
{
    presets().loadPreset ("Factory/04 Wreck the Trawl");
    click ("nextPresetButton");
    EXPECT_EQ (presets().currentPresetName, "Factory/01 Deep Foundation");
    click ("previousPresetButton");
    EXPECT_EQ (presets().currentPresetName, "Factory/04 Wreck the Trawl");
    // Stepping loads the preset's values, not only its name: 0.82 is the MIX stored in "Wreck the
    // Trawl".
    EXPECT_NEAR (value (ids::mix), 0.82f, 1e-6);
}

TEST_F (PresetBarTest, MenuListsDisplayNamesAndTicksOnlyTheExactCurrentName)
{
    writeUserPreset ("Live/Fat", 0.7f);
    const auto list = names();
    presets().loadPreset ("Factory/03 Small Speaker");

    struct Item
    {
        int id;
        juce::String text;
        bool ticked;
    };
    // Flattens a menu into its items and checks on the way that every item is enabled and none
    // opens a submenu.
    const auto itemsOf = [] (const juce::PopupMenu& menu)
    {
        std::vector<Item> items;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            EXPECT_TRUE (item.isEnabled);
            EXPECT_EQ (item.subMenu, nullptr);
            items.push_back ({ item.itemID, item.text, item.isTicked });
        }
        return items;
    };

    const auto items = itemsOf (Access::presetMenu (*editor, list, presets().currentPresetName));
    ASSERT_EQ (items.size(), 5u);
    const char* const texts[] = { "Deep Foundation", "Bass Glue", "Small Speaker", "Wreck the Trawl", "Live/Fat" };
    for (int k = 0; k < 5; ++k)
    {
        // Item ids are list index plus one, so 0 remains free to mean a dismissed menu.
        EXPECT_EQ (items[(size_t) k].id, k + 1);
        // Factory names lose their folder prefix. User names are shown whole.
        EXPECT_EQ (items[(size_t) k].text, texts[k]);
        EXPECT_EQ (items[(size_t) k].ticked, k == 2);
    }

    // Ticking needs the exact name. The same name in lower case ticks nothing.
    for (const auto& item : itemsOf (Access::presetMenu (*editor, list, "factory/03 small speaker")))
        EXPECT_FALSE (item.ticked) << item.text;
}

TEST_F (PresetBarTest, MenuResultLoadsFromTheListCopiedWhenItOpened)
{
    writeUserPreset ("One", 0.61f);
    writeUserPreset ("Two", 0.62f);
    const auto listed = names();
    ASSERT_EQ (listed.size(), 6);
    // The callback keeps its own copy of the list as it was when the menu opened.
    auto callback = Access::presetMenuCallback (*editor, listed);

    // While the menu is open the first user file goes away, so the second
    // moves up one place in the live list.
    home.presetFolder().getChildFile (listed[4] + ".xml").deleteFile();
    ASSERT_EQ (names().size(), 5);

    callback (0); // dismissed
    EXPECT_EQ (presets().currentPresetName, "Factory/01 Deep Foundation");
    // 0 and any id past the copied list's six entries change nothing.
    callback (7); // beyond the copied list
    EXPECT_EQ (presets().currentPresetName, "Factory/01 Deep Foundation");

    callback (6);
    EXPECT_EQ (presets().currentPresetName, listed[5]);
    // Which of "One" and "Two" sorts last is not fixed here, so the expected DEPTH follows
    // whichever name is listed[5].
    EXPECT_NEAR (value (ids::sub), listed[5] == "One" ? 0.61f : 0.62f, 1e-6);

    callback (2);
    EXPECT_EQ (presets().currentPresetName, "Factory/02 Bass Glue");
}

TEST_F (PresetBarTest, MenuResultAfterTheEditorIsGoneIsIgnored)
{
    auto callback = Access::presetMenuCallback (*editor, names());
    // The callback outlives the editor. It must then ignore any result, so the start-up preset and
    // its DEPTH of 0.45 stay.
    editor.reset();

    callback (3);
    EXPECT_EQ (presets().currentPresetName, "Factory/01 Deep Foundation");
    EXPECT_NEAR (value (ids::sub), 0.45f, 1e-6);
}

TEST_F (PresetBarTest, InitLoadsTheBuiltInPresetEvenWhenAFileShadowsIt)
{
    writeUserPreset ("Factory/01 Deep Foundation", 0.9f);
    // A user file with a factory preset's name replaces that entry instead of adding one.
    ASSERT_EQ (names().size(), 4) << "the shadowing file adds no entry";

    presets().loadPreset ("Factory/04 Wreck the Trawl");
    click ("nextPresetButton");
    // Stepping onto the name loads the shadowing file's DEPTH of 0.9.
    EXPECT_NEAR (value (ids::sub), 0.9f, 1e-6) << "stepping loads the file";

    set (ids::sub, 0.2f);
    click ("initPresetButton");
    EXPECT_EQ (presets().currentPresetName, "Factory/01 Deep Foundation");
    // INIT loads the built-in values (DEPTH 0.45) even though a file with the same name exists.
    EXPECT_NEAR (value (ids::sub), 0.45f, 1e-6);
    EXPECT_EQ (editor->presetDisplay(), "01  DEEP FOUNDATION");
}

TEST_F (PresetBarTest, SaveWritesTheCurrentPresetAndClearsTheMarker)
{
    presets().loadPreset ("Factory/02 Bass Glue");
    set (ids::bite, 0.5f);
    EXPECT_EQ (editor->presetDisplay(), "02  BASS GLUE *");

    click ("savePresetButton");
    EXPECT_EQ (editor->presetDisplay(), "02  BASS GLUE");
    EXPECT_TRUE (home.presetFolder().getChildFile ("Factory/02 Bass Glue.xml").existsAsFile());
    // Saving a preset that is already listed writes its file but adds no entry.
    EXPECT_EQ (names().size(), 4);

    // A name restored from a host state that has no file yet joins the list.
    presets().currentPresetName = "Stage/Loud";
    click ("savePresetButton");
    EXPECT_EQ (names().size(), 5);
    // Saving a name that has no file adds it as the fifth entry, so it shows at position 05.
    EXPECT_EQ (editor->presetDisplay(), "05  STAGE/LOUD");
}
} // namespace
