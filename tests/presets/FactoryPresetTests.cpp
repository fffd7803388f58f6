// Factory presets, display names and the modified marker.

#include "PresetTestFixture.h"

#include <gtest/gtest.h>

namespace
{
using namespace vexolund;

class FactoryPresetTest : public vexotest::ProcessorStateTest
{
};

// A new processor is on row 01 with the marker clear, and its preset folder already exists before
// any save.
TEST_F (FactoryPresetTest, NewProcessorStartsOnFirstFactoryPresetUnmodified)
{
    EXPECT_EQ (presets.currentPresetName, "Factory/01 Deep Foundation");
    EXPECT_FALSE (presets.isModified());
    EXPECT_TRUE (home.presetFolder().isDirectory());
}

//==============================================================================
struct FactoryRow
{
    // The full preset name, "Factory/" prefix included; it is what loadFactoryPreset takes and
    // what currentPresetName holds afterwards.
    const char* name;
    // One column per parameter, in the order of the rows' initialisers; monoLows, follow, drive
    // and killTrench are 0 or 1 in every row.
    float sub, body, bite, movement, monoLows, follow, drive, killTrench, mix, output;
};

// Each row must match, column for column, what loadFactoryPreset sets; the test below compares
// every column within 1e-5.
const FactoryRow factoryRows[] = {
    { "Factory/01 Deep Foundation", 0.45f, 0.35f, 0.2f, 0.15f, 1, 1, 0, 0, 1.0f, 0.0f },
    { "Factory/02 Bass Glue", 0.28f, 0.48f, 0.08f, 0.35f, 1, 1, 0, 0, 1.0f, -1.0f },
    { "Factory/03 Small Speaker", 0.08f, 0.62f, 0.64f, 0.18f, 1, 0, 1, 1, 0.9f, -2.5f },
    { "Factory/04 Wreck the Trawl", 0.58f, 0.72f, 0.72f, 0.6f, 1, 1, 1, 1, 0.82f, -4.0f },
};

// gtest finds this overload by argument lookup and names each instantiated case by its preset name
// instead of a byte dump.
void PrintTo (const FactoryRow& row, std::ostream* os) { *os << row.name; }

class FactoryRowTest : public FactoryPresetTest, public ::testing::WithParamInterface<FactoryRow>
{
};

// Every row is loaded over a state that differs everywhere from it, that a
// user file has given a foreign root, an extra attribute and an extra child,
// so a row that forgets a column or a load that keeps the old tree shows.
TEST_P (FactoryRowTest, LoadsEveryColumnAndResetsTheTree)
{
    const auto& row = GetParam();

    // The continuous values sit at or past the rows' extremes (sub 0.99 against at most 0.58, mix
    // 0.5 against at least 0.82, output 9 against at most 0), so a column the load skips keeps a
    // value that no row has.
    home.presetFolder().getChildFile ("Odd.xml").replaceWithText (
        "<Foreign colour=\"red\"><Extra id=\"none\"/>"
        "<PARAM id=\"sub\" value=\"0.99\"/><PARAM id=\"body\" value=\"0.01\"/>"
        "<PARAM id=\"bite\" value=\"0.99\"/><PARAM id=\"movement\" value=\"0.99\"/>"
        "<PARAM id=\"monoLows\" value=\"0\"/><PARAM id=\"follow\" value=\"0\"/>"
        "<PARAM id=\"drive\" value=\"0\"/><PARAM id=\"killTrench\" value=\"0\"/>"
        "<PARAM id=\"mix\" value=\"0.5\"/><PARAM id=\"output\" value=\"9\"/></Foreign>");
    // The file's name is given without ".xml"; asserting the name here makes the name check after
    // the factory load prove that the load replaced it.
    presets.loadPreset ("Odd");
    ASSERT_EQ (presets.currentPresetName, "Odd");
    // Moves follow away from the row's value and marks the state as modified: row 03 has follow 0,
    // which Odd.xml also set, so follow goes to 1; for the other rows it goes to 0.
    set (ParamIds::follow, row.follow > 0.5f ? 0.0f : 1.0f);

    presets.loadFactoryPreset (row.name);

    const std::pair<const char*, float> expected[] = {
        { ParamIds::sub, row.sub },           { ParamIds::body, row.body },
        { ParamIds::bite, row.bite },         { ParamIds::movement, row.movement },
        { ParamIds::monoLows, row.monoLows }, { ParamIds::follow, row.follow },
        { ParamIds::drive, row.drive },       { ParamIds::killTrench, row.killTrench },
        { ParamIds::mix, row.mix },           { ParamIds::output, row.output },
    };
    // Streaming the id tags each failure with the parameter that differs.
    for (const auto& [id, v] : expected)
        EXPECT_NEAR (value (id), v, 1.0e-5f) << id;

    EXPECT_EQ (presets.currentPresetName, row.name);
    // A factory load also takes the loaded values as the new reference.
    EXPECT_FALSE (presets.isModified());

    const auto tree = processor.apvts.copyState();
    // The root is back to "Vexolund" although Odd.xml gave "Foreign".
    EXPECT_EQ (tree.getType().toString(), "Vexolund");
    // Zero properties: the colour attribute is gone, and the preset name is not stored in the
    // tree.
    EXPECT_EQ (tree.getNumProperties(), 0);
    // Exactly one child per parameter, so the Extra child has not survived.
    EXPECT_EQ (tree.getNumChildren(), 10);
    EXPECT_FALSE (tree.getChildWithProperty ("id", "none").isValid());
}

INSTANTIATE_TEST_SUITE_P (Rows, FactoryRowTest, ::testing::ValuesIn (factoryRows));

// Loading row 03 first moves values off their defaults, so row 01 has to set every parameter back;
// the comparison uses normalised values.
TEST_F (FactoryPresetTest, FirstRowEqualsTheParameterDefaults)
{
    presets.loadFactoryPreset ("Factory/03 Small Speaker");
    presets.loadFactoryPreset ("Factory/01 Deep Foundation");

    for (auto* parameter : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        // Every parameter has to be a RangedAudioParameter, or there is no default to compare
        // against.
        ASSERT_NE (ranged, nullptr);
        EXPECT_NEAR (ranged->getValue(), ranged->getDefaultValue(), 1.0e-6f) << ranged->getParameterID();
    }
}

// Only the exact name loads a row; anything else leaves even the modified
// marker as it was.
TEST_F (FactoryPresetTest, NamesThatAreNotExactlyARowChangeNothing)
{
    // Matching is exact: case, leading or trailing spaces, a number with no title, a title with no
    // number, and the empty string all miss.
    const char* names[] = {
        "factory/03 small speaker",
        "Factory/03 Small Speaker ",
        " Factory/03 Small Speaker",
        "Factory/03 small speaker",
        "Factory/05 Deep Foundation",
        "Factory/03",
        "Small Speaker",
        "",
    };

    presets.loadFactoryPreset ("Factory/02 Bass Glue");
    set (ParamIds::bite, 0.5f);
    ASSERT_TRUE (presets.isModified());
    // A snapshot of the host bytes taken while the marker is set, compared after each name that
    // misses.
    const auto before = hostState();

    for (const auto* name : names)
    {
        presets.loadFactoryPreset (name);
        EXPECT_EQ (hostState(), before) << '"' << name << '"';
        EXPECT_EQ (presets.currentPresetName, "Factory/02 Bass Glue") << '"' << name << '"';
        // The marker stays set, so a name that misses does not take a new reference either.
        EXPECT_TRUE (presets.isModified()) << '"' << name << '"';
    }
}

//==============================================================================
TEST_F (FactoryPresetTest, ModifiedMarkerFollowsValuesNotHistory)
{
    presets.loadFactoryPreset ("Factory/03 Small Speaker");

    for (const auto* id : parameterIdsInHostOrder)
    {
        auto* p = processor.apvts.getParameter (id);
        const auto stored = p->getValue();

        // Moves the value to the far end, which always differs from the stored value: stored 0.64
        // goes to 0, stored 0.3 goes to 1.
        p->setValueNotifyingHost (stored > 0.5f ? 0.0f : 1.0f);
        EXPECT_TRUE (presets.isModified()) << id;

        p->setValueNotifyingHost (stored);
        // Putting the same value back clears the marker again, so the marker compares values with
        // the reference and does not count edits.
        EXPECT_FALSE (presets.isModified()) << id;
    }
}

TEST_F (FactoryPresetTest, CaptureReferenceMakesTheCurrentStateTheReference)
{
    // Fresh state has mix 1.0, as row 01 does, so 0.25 sets the marker.
    set (ParamIds::mix, 0.25f);
    ASSERT_TRUE (presets.isModified());

    presets.captureReference();
    EXPECT_FALSE (presets.isModified());

    // Here 1.0 is the value the processor started with, yet the marker is set, because the
    // reference is now 0.25.
    set (ParamIds::mix, 1.0f);
    EXPECT_TRUE (presets.isModified());
}

//==============================================================================
struct DisplayCase
{
    const char* name;
    // The text getPresetDisplayName must return for name.
    const char* shown;
};

// Non-ASCII cases are UTF-8, so that code points and bytes disagree.
const DisplayCase displayCases[] = {
    { "Factory/01 Deep Foundation", "Deep Foundation" },
    { "Factory/04 Wreck the Trawl", "Wreck the Trawl" },
    { "Factory/12 X", "X" },
    { "Factory/12 ", "12 " },
    { "Factory/ab", "ab" },
    { "Factory/", "" },
    { "Factory/1 Deep", "1 Deep" },
    { "Factory/ab Deep", "ab Deep" },
    { "Factory/123 Deep", "123 Deep" },
    { "Live/Factory/07 Bass", "Bass" },
    { "Factory/Factory/07 Bass", "Factory/07 Bass" },
    { "factory/01 Deep Foundation", "factory/01 Deep Foundation" },
    { "FACTORY/01 Deep Foundation", "FACTORY/01 Deep Foundation" },
    { "07 Night", "Night" },
    { "Live/Fat", "Live/Fat" },
    { "", "" },
    { "\xc3\x84/Factory/12 \xc3\x9c"
      "ber",
      "\xc3\x9c"
      "ber" },
    { "Factory/12 \xc3\xa9", "\xc3\xa9" },
    { "Factory/\xc3\xa9\xc3\xa9", "\xc3\xa9\xc3\xa9" },
    { "Factory/\xd9\xa0\xd9\xa1 Deep", "\xd9\xa0\xd9\xa1 Deep" },
    { "Factory/\xef\xbc\x91\xef\xbc\x92 Deep", "\xef\xbc\x91\xef\xbc\x92 Deep" },
};

// The table requires the following: the part after the first "Factory/" (case-sensitive) is kept.
// A leading pair of ASCII digits and a space is dropped only when text follows, so "12 X" gives
// "X" while "12 " stays. Names without "Factory/", such as "07 Night", lose that digit pair too.
// One or three digits, letters, and non-ASCII digits are not dropped.
TEST_F (FactoryPresetTest, DisplayNames)
{
    for (const auto& c : displayCases)
    {
        // Reading the bytes as UTF-8 makes each multi-byte sequence one character before
        // comparison.
        const auto name = juce::String (juce::CharPointer_UTF8 (c.name));
        const auto shown = juce::String (juce::CharPointer_UTF8 (c.shown));
        EXPECT_EQ (presets.getPresetDisplayName (name), shown) << c.name;
    }
}
} // namespace
