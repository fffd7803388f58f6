// Host state: the bytes that getStateInformation writes and the ways
// setStateInformation accepts or refuses them.

#include "PresetTestFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
using namespace vexolund;

// The saved text starts with this header and then one space before the root element, with no line
// break; the same string also builds test inputs.
const char* const xmlHeader = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> ";

// magic, declared text length, text, terminating zero
juce::MemoryBlock wrap (const std::string& text, juce::int64 declaredLength, juce::uint32 magic = 0x21324356)
{
    // Lays out what JUCE's copyXmlToBinary writes: a 32-bit magic and a 32-bit length, both
    // little-endian, then the text and a zero byte.
    juce::MemoryOutputStream out;
    out.writeInt ((int) magic);
    // The declared length is cut to 32 bits, so -1 goes out as 0xFFFFFFFF and 1000000 fits
    // unchanged.
    out.writeInt ((int) declaredLength);
    out.write (text.data(), text.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}

// The declared length counts the text but not the terminating zero.
juce::MemoryBlock wrap (const std::string& text) { return wrap (text, (juce::int64) text.size()); }

class HostStateTest : public vexotest::ProcessorStateTest
{
protected:
    juce::MemoryBlock save() { return hostState(); }

    void restore (const juce::MemoryBlock& block)
    {
        processor.setStateInformation (block.getData(), (int) block.getSize());
    }

    static juce::String textOf (const juce::MemoryBlock& block)
    {
        // Skips the 8-byte header and the final zero, hence size minus 9; this relies on the
        // wrapper layout.
        return juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) block.getSize() - 9);
    }
};

TEST_F (HostStateTest, FreshStateHasTheWrapperLayoutAndOneLineOfXml)
{
    const auto block = save();
    const auto* bytes = static_cast<const juce::uint8*> (block.getData());
    // More than 9 bytes means at least one byte of text.
    ASSERT_GT (block.getSize(), 9u);

    // The default magic 0x21324356, written low byte first.
    EXPECT_EQ (bytes[0], 0x56);
    EXPECT_EQ (bytes[1], 0x43);
    EXPECT_EQ (bytes[2], 0x32);
    EXPECT_EQ (bytes[3], 0x21);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);
    // The XML holds no zero byte, so the only zero is the terminator.
    EXPECT_EQ (std::memchr (bytes + 8, 0, block.getSize() - 9), nullptr);

    const auto text = textOf (block);
    // The preset name is an attribute of the saved root.
    EXPECT_TRUE (text.startsWith (juce::String (xmlHeader) + "<Vexolund currentPreset=\"Factory/01 Deep Foundation\">"))
        << text;
    // No line breaks or tabs: the XML is written on one line without indentation.
    EXPECT_FALSE (text.containsAnyOf ("\r\n\t"));
    EXPECT_TRUE (text.endsWith ("</Vexolund>"));

    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    // Children come in alphabetical order of id.
    const char* expectedOrder[] = { "bite", "body",     "drive",    "follow", "killTrench",
                                    "mix",  "monoLows", "movement", "output", "sub" };
    ASSERT_EQ (xml->getNumChildElements(), 10);
    for (int i = 0; i < 10; ++i)
    {
        const auto* child = xml->getChildElement (i);
        EXPECT_EQ (child->getTagName(), "PARAM");
        EXPECT_EQ (child->getStringAttribute ("id"), expectedOrder[i]);
        EXPECT_TRUE (child->hasAttribute ("value"));
    }
}

TEST_F (HostStateTest, CurrentPresetNeverReachesTheLiveTree)
{
    // Setting the name directly bypasses any load, so only getStateInformation can carry it into
    // the bytes.
    presets.currentPresetName = "Live/Fat";
    const auto block = save();
    EXPECT_FALSE (processor.apvts.state.hasProperty ("currentPreset"));
    EXPECT_TRUE (textOf (block).contains ("currentPreset=\"Live/Fat\""));

    restore (block);
    // Restoring reads the attribute into the manager but leaves it out of the live tree and its
    // copy.
    EXPECT_FALSE (processor.apvts.state.hasProperty ("currentPreset"));
    EXPECT_FALSE (processor.apvts.copyState().hasProperty ("currentPreset"));
}

TEST_F (HostStateTest, RoundTripRestoresValuesAndNameAndIsByteIdentical)
{
    presets.loadFactoryPreset ("Factory/04 Wreck the Trawl");
    set (ParamIds::sub, 0.1234f);
    set (ParamIds::output, -7.77f);
    set (ParamIds::follow, 0.0f);
    presets.currentPresetName = "Live/Fat";
    const auto saved = save();

    VexolundAudioProcessor other;
    other.setStateInformation (saved.getData(), (int) saved.getSize());

    auto otherValue = [&] (const char* id) { return other.apvts.getRawParameterValue (id)->load(); };
    // 0.1234 comes back as 0.123, and -7.77 as -7.8 on the next line, so sub rounds to steps of
    // 0.001 and output to steps of 0.1.
    EXPECT_NEAR (otherValue (ParamIds::sub), 0.123f, 1.0e-6f);
    EXPECT_NEAR (otherValue (ParamIds::output), -7.8f, 1.0e-5f);
    EXPECT_EQ (otherValue (ParamIds::follow), 0.0f);
    // mix stays at row 04's 0.82, since it was never set.
    EXPECT_NEAR (otherValue (ParamIds::mix), 0.82f, 1.0e-6f);
    EXPECT_EQ (other.presetManager.currentPresetName, "Live/Fat");
    // The restored state becomes the reference of the new processor.
    EXPECT_FALSE (other.presetManager.isModified());

    juce::MemoryBlock again;
    other.getStateInformation (again);
    // A second save from the restored processor reproduces the same bytes.
    EXPECT_EQ (again, saved);
}

TEST_F (HostStateTest, RestoreTakesTheNameWithoutLoadingThatPreset)
{
    set (ParamIds::bite, 0.9f);
    presets.currentPresetName = "Factory/03 Small Speaker";
    const auto saved = save();

    presets.loadFactoryPreset ("Factory/01 Deep Foundation");
    set (ParamIds::mix, 0.3f);
    // Between the save and the restore, row 01 and mix 0.3 move the state away from the saved one.
    restore (saved);

    EXPECT_EQ (presets.currentPresetName, "Factory/03 Small Speaker");
    // Row 03 has bite 0.64, drive 1 and mix 0.9; the saved values 0.9, 0 and 1.0 win, so the name
    // is taken without loading that preset.
    EXPECT_NEAR (value (ParamIds::bite), 0.9f, 1.0e-6f);
    EXPECT_EQ (value (ParamIds::drive), 0.0f);
    EXPECT_EQ (value (ParamIds::mix), 1.0f);
    EXPECT_FALSE (presets.isModified());
}

//==============================================================================
// Each refused block must leave the values, the tree, the name and the
// reference alone; the state is modified beforehand so that a stray
// captureReference shows as well.
struct RefusedCase
{
    const char* what;
    // The whole block handed to setStateInformation, header included.
    juce::MemoryBlock bytes;
};

TEST_F (HostStateTest, RefusedBlocksChangeNothing)
{
    // A valid document; most refused cases damage only one part of it.
    const std::string good =
        std::string (xmlHeader) + "<Vexolund currentPreset=\"X\"><PARAM id=\"mix\" value=\"0.1\"/></Vexolund>";
    const auto goodBlock = wrap (good);

    // "length cuts an attribute" keeps the opening quote and X but not the closing quote; "eight
    // bytes" is the header with no text.
    const RefusedCase cases[] = {
        { "empty", {} },
        { "eight bytes", juce::MemoryBlock (goodBlock.getData(), 8) },
        { "wrong magic", wrap (good, (juce::int64) good.size(), 0x21324357) },
        { "magic byte-swapped", wrap (good, (juce::int64) good.size(), 0x56433221) },
        { "length zero", wrap (good, 0) },
        { "length negative", wrap (good, -1) },
        { "length most negative", wrap (good, (juce::int64) (juce::int32) 0x80000000u) },
        { "length cuts an attribute", wrap (good, (juce::int64) good.find ("\"X\"") + 2) },
        { "not XML", wrap ("hello there") },
        { "unclosed root", wrap ("<Vexolund><PARAM id=\"mix\" value=\"0.1\"/>") },
        { "broken attribute", wrap ("<Vexolund><PARAM id=\"mix value=0.1/></Vexolund>") },
    };

    presets.loadFactoryPreset ("Factory/02 Bass Glue");
    set (ParamIds::movement, 0.77f);
    // The marker is set beforehand, so a refused block that took a reference would clear it and
    // fail the check below.
    ASSERT_TRUE (presets.isModified());
    const auto before = save();

    for (const auto& c : cases)
    {
        restore (c.bytes);
        // Comparing the saved bytes covers the values, the tree and the name together.
        EXPECT_EQ (save(), before) << c.what;
        EXPECT_EQ (presets.currentPresetName, "Factory/02 Bass Glue") << c.what;
        EXPECT_TRUE (presets.isModified()) << c.what;
    }
}

TEST_F (HostStateTest, DeclaredLengthBeyondTheBytesParsesWhatIsThere)
{
    const std::string text = "<Vexolund currentPreset=\"Long\"><PARAM id=\"mix\" value=\"0.4\"/></Vexolund>";
    // The declared length is far past the end, and the terminator is removed as well; the text
    // also has no XML header.
    auto block = wrap (text, 1000000);
    block.setSize (block.getSize() - 1); // without the terminator as well

    restore (block);
    // The bytes that are there are parsed, unlike a declared length of zero, which is refused.
    EXPECT_NEAR (value (ParamIds::mix), 0.4f, 1.0e-6f);
    EXPECT_EQ (presets.currentPresetName, "Long");
}

//==============================================================================
// Accepted documents of unusual shape: what each parameter, the name and the
// tree end up as.
struct AcceptedCase
{
    const char* what;
    const char* xml;
    const char* expectedName;
    const char* id;
    float expectedValue;
};

// A missing or empty currentPreset gives "Factory/01 Deep Foundation", not the row 04 name loaded
// beforehand. Out-of-range values are clamped: 40 becomes 12 and -3 becomes 0. -3.04 rounds to
// -3.0. A parameter the document omits takes its default.
const AcceptedCase acceptedCases[] = {
    { "foreign root without children", "<Other/>", "Factory/01 Deep Foundation", "drive", 0.0f },
    { "no currentPreset",
      "<Vexolund><PARAM id=\"mix\" value=\"0.5\"/></Vexolund>",
      "Factory/01 Deep Foundation",
      "mix",
      0.5f },
    { "empty currentPreset", "<Vexolund currentPreset=\"\"/>", "Factory/01 Deep Foundation", "mix", 1.0f },
    { "missing value gives the default",
      "<Vexolund currentPreset=\"A\"><PARAM id=\"mix\"/></Vexolund>",
      "A",
      "mix",
      1.0f },
    { "value above the range is clamped",
      "<Vexolund currentPreset=\"A\"><PARAM id=\"output\" value=\"40\"/></Vexolund>",
      "A",
      "output",
      12.0f },
    { "value below the range is clamped",
      "<Vexolund currentPreset=\"A\"><PARAM id=\"sub\" value=\"-3\"/></Vexolund>",
      "A",
      "sub",
      0.0f },
    { "value rounded to the step",
      "<Vexolund currentPreset=\"A\"><PARAM id=\"output\" value=\"-3.04\"/></Vexolund>",
      "A",
      "output",
      -3.0f },
    { "later duplicate wins",
      "<Vexolund currentPreset=\"A\"><PARAM id=\"bite\" value=\"0.1\"/><PARAM id=\"bite\" value=\"0.6\"/></Vexolund>",
      "A",
      "bite",
      0.6f },
    { "unnamed parameter goes to default",
      "<Vexolund currentPreset=\"A\"><PARAM id=\"sub\" value=\"1\"/></Vexolund>",
      "A",
      "drive",
      0.0f },
    { "name of no existing preset", "<Vexolund currentPreset=\"Nowhere/At All\"/>", "Nowhere/At All", "sub", 0.45f },
};

void PrintTo (const AcceptedCase& c, std::ostream* os) { *os << c.what; }

class AcceptedStateTest : public HostStateTest, public ::testing::WithParamInterface<AcceptedCase>
{
};

TEST_P (AcceptedStateTest, Restores)
{
    const auto& c = GetParam();
    // Row 04 plus mix 0.2 makes every expected value differ from the state before the restore:
    // drive 1, sub 0.58, bite 0.72, output -4, mix 0.2.
    presets.loadFactoryPreset ("Factory/04 Wreck the Trawl");
    set (ParamIds::mix, 0.2f);

    restore (wrap (c.xml));

    EXPECT_NEAR (value (c.id), c.expectedValue, 1.0e-5f);
    EXPECT_EQ (presets.currentPresetName, c.expectedName);
    // Every accepted document leaves the marker clear.
    EXPECT_FALSE (presets.isModified());
}

INSTANTIATE_TEST_SUITE_P (Documents, AcceptedStateTest, ::testing::ValuesIn (acceptedCases));

TEST_F (HostStateTest, ForeignRootAndUnknownChildrenStayInTheState)
{
    set (ParamIds::drive, 1.0f);
    // A foreign root with an unknown child and no PARAM children; drive set to 1 beforehand has to
    // go back to its default of 0.
    restore (wrap ("<Other colour=\"red\"><Note id=\"nothing\" text=\"kept\"/></Other>"));

    for (const auto* id : parameterIdsInHostOrder)
    {
        auto* p = processor.apvts.getParameter (id);
        EXPECT_EQ (p->getValue(), p->getDefaultValue()) << id;
    }

    const auto text = textOf (save());
    // The root name and its attribute are kept, and currentPreset is added after the existing
    // attribute.
    EXPECT_TRUE (text.startsWith (juce::String (xmlHeader)
                                  + "<Other colour=\"red\" currentPreset=\"Factory/01 Deep Foundation\">"))
        << text;
    EXPECT_TRUE (text.contains ("<Note id=\"nothing\" text=\"kept\"/>")) << text;

    // and a preset file written from it carries them too
    presets.currentPresetName = "Carried";
    // Writes "Carried.xml" into the preset folder, named after currentPresetName.
    presets.saveCurrentPreset();
    const auto file = juce::parseXML (home.presetFolder().getChildFile ("Carried.xml"));
    ASSERT_NE (file, nullptr);
    EXPECT_EQ (file->getTagName(), "Other");
    EXPECT_NE (file->getChildByName ("Note"), nullptr);
}
} // namespace

namespace
{
TEST_F (HostStateTest, RestoredStateWithMissingValuesStillClearsTheMarker)
{
    // mix has no value, so it takes its default of 1.0.
    restore (wrap (
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Vexolund currentPreset=\"X\"><PARAM id=\"mix\"/></Vexolund>"));
    ASSERT_EQ (presets.currentPresetName, "X");
    ASSERT_FALSE (presets.isModified());

    set (ParamIds::mix, 0.5f);
    // Back at 1.0 the marker clears again, so the reference holds the default that filled the
    // missing value.
    set (ParamIds::mix, 1.0f);
    EXPECT_FALSE (presets.isModified());

    const auto xml = juce::parseXML (textOf (save()));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getNumChildElements(), 10);
    // The saved tree has a value for every child, including mix.
    for (auto* child : xml->getChildIterator())
        EXPECT_TRUE (child->hasAttribute ("value")) << child->getStringAttribute ("id");
}
} // namespace
