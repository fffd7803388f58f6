// Host states and preset files from outside the program: documents the input
// check refuses change nothing, the forms the program writes and common
// hand-written ones load, parameter values are read strictly, and a
// parameter named twice keeps its edits.

#include "PresetTestFixture.h"
#include "documents/VexolundSavedSize.h"
#include "documents/VexolundXmlGate.h"
#include "support/LimitDocuments.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using namespace vexolund;

// Builds a host-state block by hand: a fixed 32-bit header word, the declared length as a 32-bit
// int, the text's bytes, then an optional zero byte. declaredLength may differ from the text's
// size to test how far a reader trusts it, and it is cast to int, so values past int range wrap.
// Example: wrap of a 3-byte text gives 4 + 4 + 3 + 1 = 12 bytes.
juce::MemoryBlock wrap (const std::string& text, juce::int64 declaredLength, bool terminator = true)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt ((int) declaredLength);
    out.write (text.data(), text.size());
    if (terminator)
        out.writeByte (0);
    return out.getMemoryBlock();
}

// The usual form, with the declared length equal to the text's byte count and the terminator
// present.
juce::MemoryBlock wrap (const std::string& text) { return wrap (text, (juce::int64) text.size()); }

// Reverses the layout that wrap writes, applied to the program's own host states: text starts
// after the 8 header bytes, and the last byte (the terminator) is dropped.
juce::String textOf (const juce::MemoryBlock& block)
{
    // For a 12-byte block holding a 3-byte text this reads 12 - 9 = 3 bytes from offset 8. A block
    // shorter than 9 bytes would give a negative length.
    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) block.getSize() - 9);
}

// Fixture for the tests below, built on the shared processor fixture. restore plays a host,
// writePreset plays a user dropping files into the preset folder, and the two expect helpers check
// both ways in against one document.
class HostileDocumentTest : public vexotest::ProcessorStateTest
{
protected:
    void restore (const juce::MemoryBlock& block)
    {
        // Hands the whole block to the processor, including the header and the terminator, as a
        // host would.
        processor.setStateInformation (block.getData(), (int) block.getSize());
    }

    void writePreset (const juce::String& name, const std::string& bytes)
    {
        // A name with slashes becomes subfolders under the preset folder, so the parent folder is
        // created before the write. ASSERT_TRUE ends only this helper on failure, and the calling
        // test goes on.
        const auto file = home.presetFolder().getChildFile (name + ".xml");
        file.getParentDirectory().createDirectory();
        // Writes the raw bytes unchanged, so invalid UTF-8, NUL bytes and a BOM reach the file
        // exactly as the case holds them.
        ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
    }

    // A state away from every preset and from the defaults, not matching
    // its reference, so that any stray change or captureReference shows.
    juce::MemoryBlock prepareModifiedState()
    {
        presets.loadFactoryPreset ("Factory/02 Bass Glue");
        // 0.77 differs from what every document below sets for movement. The accepted cases expect
        // 0.15 afterwards, so a leftover 0.77 would show up.
        set (ParamIds::movement, 0.77f);
        EXPECT_TRUE (presets.isModified());
        return hostState();
    }

    void expectHostStateChangesNothing (const std::string& text)
    {
        // Captured after the state was changed on purpose, so equality after restore means the
        // refused block changed neither the parameters nor the stored tree.
        const auto before = prepareModifiedState();

        restore (wrap (text));

        EXPECT_EQ (hostState(), before);
        // The name and the modified flag are checked on their own, because a refused document must
        // not reset the reference either.
        EXPECT_EQ (presets.currentPresetName, "Factory/02 Bass Glue");
        EXPECT_TRUE (presets.isModified());
    }

    void expectPresetFileCountsAsMalformed (const std::string& text)
    {
        // A factory name falls back to the factory row ...
        writePreset ("Factory/03 Small Speaker", text);
        prepareModifiedState();
        presets.loadPreset ("Factory/03 Small Speaker");
        EXPECT_NEAR (value (ParamIds::sub), 0.08f, 1.0e-6f);
        EXPECT_NEAR (value (ParamIds::mix), 0.9f, 1.0e-6f);
        EXPECT_EQ (value (ParamIds::drive), 1.0f);
        EXPECT_EQ (presets.currentPresetName, "Factory/03 Small Speaker");
        EXPECT_FALSE (presets.isModified());

        // ... any other name changes nothing.
        writePreset ("Shared/Hostile", text);
        // Taken after the hostile file is already on disk, so only loadPreset itself can cause a
        // difference.
        const auto before = prepareModifiedState();
        presets.loadPreset ("Shared/Hostile");
        EXPECT_EQ (hostState(), before);
        EXPECT_EQ (presets.currentPresetName, "Factory/02 Bass Glue");
        EXPECT_TRUE (presets.isModified());
    }
};

//==============================================================================
// One document for each kind of input that reached the framework's parser
// and read past the buffer, hung or loaded other data than it saved. Each
// would otherwise set mix to 0.1 and the name to "Bad".
struct RefusedCase
{
    const char* what;
    std::string text;
};

// Lets gtest name a failing case by its label instead of printing raw bytes, which may be invalid
// UTF-8 or hold a NUL.
void PrintTo (const RefusedCase& c, std::ostream* os) { *os << c.what; }

// Wraps a fragment in a document that would be valid on its own and would set mix to 0.1 and the
// name to "Bad". insideRoot goes just before the root's end tag; afterRoot follows that end tag,
// for faults in the trailing bytes.
std::string badDocument (const std::string& insideRoot, const std::string& afterRoot = {})
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Vexolund currentPreset=\"Bad\"><PARAM id=\"mix\" "
           "value=\"0.1\"/>"
           + insideRoot + "</Vexolund>" + afterRoot;
}

// Two cases are spelled out in full instead of using badDocument: one ends the text in the middle
// of a reference inside an open tag, and the other needs its DOCTYPE before the root. The NUL case
// passes an explicit length of 12 so the embedded zero stays in the string.
const RefusedCase refusedCases[] = {
    { "invalid UTF-8 near the end", badDocument ("", "\xe2\x82") },
    { "overlong form in an attribute", badDocument ("<N t=\"\xc0\xaf\"/>") },
    { "overlong form of three bytes", badDocument ("<N t=\"\xe0\x81\x81\"/>") },
    { "surrogate", badDocument ("<N t=\"\xed\xb0\x80\"/>") },
    { "cut-off sequence before a quote", badDocument ("<N t=\"\xf0\x9f\x8e\"/>") },
    { "incomplete hex reference at the end", badDocument ("", "&#x1F") },
    { "hex reference at the very end of the text",
      "<Vexolund currentPreset=\"Bad\"><PARAM id=\"mix\" value=\"0.1\"/><N t=\"&#x1F" },
    { "unknown entity", badDocument ("<N t=\"&foo;\"/>") },
    { "unknown entity holding markup", badDocument ("&<PARAM id=\"mix\" value=\"0.9\"/>;") },
    { "DOCTYPE with an internal DTD",
      "<!DOCTYPE Vexolund [<!ENTITY e \";&e;&e;\">]><Vexolund currentPreset=\"Bad\"><PARAM id=\"mix\" "
      "value=\"0.1\"/>&e;</Vexolund>" },
    { "processing instruction inside an element", badDocument ("<?pi data?>") },
    { "value given twice", badDocument ("<PARAM id=\"sub\" value=\"0.1\" value=\"0.9\"/>") },
    { "NUL inside the text", badDocument (std::string ("<N t=\"a\0b\"/>", 12)) },
    { "mismatched end tag", badDocument ("<N></M>") },
};

class RefusedDocumentBehaviourTest : public HostileDocumentTest, public ::testing::WithParamInterface<RefusedCase>
{
};

// Each refused case runs once as a host state and once as a preset file, since both ways in must
// apply the same check.
TEST_P (RefusedDocumentBehaviourTest, HostStateChangesNothing) { expectHostStateChangesNothing (GetParam().text); }

TEST_P (RefusedDocumentBehaviourTest, PresetFileCountsAsMalformed)
{
    expectPresetFileCountsAsMalformed (GetParam().text);
}

// ValuesIn makes one test per array entry, labelled through PrintTo.
INSTANTIATE_TEST_SUITE_P (Documents, RefusedDocumentBehaviourTest, ::testing::ValuesIn (refusedCases));

//==============================================================================
// Forms that must keep loading: each sets mix to 0.25.
struct AcceptedCase
{
    const char* what;
    std::string text;
};

void PrintTo (const AcceptedCase& c, std::ostream* os) { *os << c.what; }

// In the CDATA case the inner PARAM, with value 1, must stay text, because the expected mix is
// 0.25. In the references case the id and value only spell "mix" and 0.25 once character
// references are resolved. The foreign-root case shows that the root's tag name is not checked.
const AcceptedCase acceptedCases[] = {
    { "comments around and inside",
      "<!-- saved by hand -->\n<Vexolund><!-- mix --><PARAM id=\"mix\" value=\"0.25\"/></Vexolund>\n<!-- end -->" },
    { "CDATA and text inside",
      "<Vexolund>note<![CDATA[<PARAM id=\"mix\" value=\"1\"/>]]><PARAM id=\"mix\" "
      "value=\"0.25\"/> more</Vexolund>" },
    { "CR LF, blanks and a declaration",
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Vexolund>\r\n  <PARAM id = \"mix\"\r\n         value=\"0.25\" "
      "/>\r\n</Vexolund >\r\n" },
    { "byte-order mark", "\xef\xbb\xbf<?xml version=\"1.0\"?><Vexolund><PARAM id=\"mix\" value=\"0.25\"/></Vexolund>" },
    { "single-quoted attributes", "<Vexolund><PARAM id='mix' value='0.25'/></Vexolund>" },
    { "references in the value", "<Vexolund><PARAM id=\"&#109;ix\" value=\"&#x30;.25\"/></Vexolund>" },
    { "foreign root and unknown children",
      "<Other colour=\"red\"><Note id=\"nothing\"/><PARAM id=\"mix\" value=\"0.25\"/><Deep><Er/></Deep></Other>" },
};

class AcceptedDocumentBehaviourTest : public HostileDocumentTest, public ::testing::WithParamInterface<AcceptedCase>
{
};

TEST_P (AcceptedDocumentBehaviourTest, HostStateLoads)
{
    prepareModifiedState();
    restore (wrap (GetParam().text));
    EXPECT_NEAR (value (ParamIds::mix), 0.25f, 1.0e-6f);
    // The document names only mix, yet movement must end at 0.15 and not keep the 0.77 from
    // prepareModifiedState. So a restore does not merge into the previous values.
    EXPECT_NEAR (value (ParamIds::movement), 0.15f, 1.0e-6f);
    // Not modified: the loaded state becomes its own reference.
    EXPECT_FALSE (presets.isModified());
}

TEST_P (AcceptedDocumentBehaviourTest, PresetFileLoads)
{
    writePreset ("Hand/Made", GetParam().text);
    prepareModifiedState();
    // The preset is addressed by its path relative to the preset folder, and that path, not the
    // document's content, becomes the current name.
    presets.loadPreset ("Hand/Made");
    EXPECT_NEAR (value (ParamIds::mix), 0.25f, 1.0e-6f);
    EXPECT_NEAR (value (ParamIds::movement), 0.15f, 1.0e-6f);
    EXPECT_EQ (presets.currentPresetName, "Hand/Made");
    EXPECT_FALSE (presets.isModified());
}

INSTANTIATE_TEST_SUITE_P (Documents, AcceptedDocumentBehaviourTest, ::testing::ValuesIn (acceptedCases));

TEST_F (HostileDocumentTest, ForeignRootAndUnknownPartsRoundTripThroughBoth)
{
    const std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Other colour=\"red\" currentPreset=\"Mine\">"
        "<Note id=\"nothing\" text=\"kept &amp; &lt;safe&gt;\"/><Deep><Er n=\"1\"/></Deep></Other>";
    // The tag name Other, the colour attribute, and the Note and Deep children are all unknown to
    // the program, yet they must come back out.
    restore (wrap (text));
    const auto first = textOf (hostState());
    // Only a prefix is compared, since it stops before the root's end tag and leaves room for what
    // the program appends after the kept children. The escapes in text must be written back as the
    // same entities.
    EXPECT_TRUE (first.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Other colour=\"red\" "
                                   "currentPreset=\"Mine\"><Note id=\"nothing\" text=\"kept &amp; &lt;safe&gt;\"/>"
                                   "<Deep><Er n=\"1\"/></Deep>"))
        << first;

    // Saves under the name taken from the document's currentPreset, "Mine". Loading a factory
    // preset and then "Mine" must reproduce the first host state's text exactly.
    presets.saveCurrentPreset();
    presets.loadFactoryPreset ("Factory/02 Bass Glue");
    presets.loadPreset ("Mine");
    EXPECT_EQ (textOf (hostState()), first);
}

// The wrapper's terminating zero is not part of the text, also when the
// declared length reaches beyond it.
TEST_F (HostileDocumentTest, DeclaredLengthBeyondTheTerminatorParses)
{
    // The block is under 100 bytes, so honouring a declared length of 1000000 would read far past
    // its end. Parsing has to stop at the zero byte.
    restore (wrap ("<Vexolund currentPreset=\"Long\"><PARAM id=\"mix\" value=\"0.4\"/></Vexolund>", 1000000));
    EXPECT_NEAR (value (ParamIds::mix), 0.4f, 1.0e-6f);
    EXPECT_EQ (presets.currentPresetName, "Long");
}

//==============================================================================
// Text that the program writes must read back as it was: the name of the
// current preset through the host state, a root attribute through a preset
// file.
const char* const awkwardTexts[] = {
    "Ünïcødé/名前 🎸",
    "quote \" apostrophe ' ampersand & lt < gt >",
    "line\r\nbreak\rand\nmore\ttab",
    "control \x01 and \x1f",
    "]]> and --> and <!-- and <?pi?>",
    "&amp; &#65; written literally",
    "  blanks around  ",
    "\xef\xbf\xbe noncharacter",
};

TEST_F (HostileDocumentTest, AwkwardNamesRoundTripThroughTheHostState)
{
    // Each text is used as a preset name and must survive escaping and unescaping with no change.
    for (const auto* text : awkwardTexts)
    {
        const auto name = juce::String::fromUTF8 (text);
        // Set directly instead of through a load, so the name reaches the writer exactly as given,
        // with control characters included.
        presets.currentPresetName = name;
        set (ParamIds::bite, 0.6f);
        const auto saved = hostState();

        // A fresh processor reads the state, so nothing cached in the writing processor can hide a
        // loss.
        VexolundAudioProcessor other;
        other.setStateInformation (saved.getData(), (int) saved.getSize());

        EXPECT_EQ (other.presetManager.currentPresetName, name) << text;
        EXPECT_NEAR (other.apvts.getRawParameterValue (ParamIds::bite)->load(), 0.6f, 1.0e-6f) << text;
        juce::MemoryBlock again;
        other.getStateInformation (again);
        // Byte-for-byte equality of the re-saved state: reading and writing again must be stable,
        // not merely equivalent.
        EXPECT_EQ (again, saved) << text;
    }
}

TEST_F (HostileDocumentTest, AwkwardAttributeTextRoundTripsThroughAPresetFile)
{
    for (const auto* text : awkwardTexts)
    {
        const auto note = juce::String::fromUTF8 (text);
        // Starting from the same factory preset each round keeps sub at the value the file is
        // expected to carry back.
        presets.loadFactoryPreset ("Factory/01 Deep Foundation");
        // An extra property on the state tree's root, which is what the preset file stores as a
        // root attribute.
        processor.apvts.state.setProperty ("note", note, nullptr);
        presets.currentPresetName = "Awkward";
        presets.saveCurrentPreset();

        const auto file = home.presetFolder().getChildFile ("Awkward.xml");
        juce::MemoryBlock written;
        ASSERT_TRUE (file.loadFileAsData (written));

        presets.loadFactoryPreset ("Factory/02 Bass Glue");
        presets.loadPreset ("Awkward");
        EXPECT_EQ (processor.apvts.state["note"].toString(), note) << text;
        // sub must come back at 0.45 from the file, after Bass Glue had been loaded in between.
        EXPECT_NEAR (value (ParamIds::sub), 0.45f, 1.0e-6f) << text;

        presets.saveCurrentPreset();
        juce::MemoryBlock rewritten;
        ASSERT_TRUE (file.loadFileAsData (rewritten));
        // A second save of the reloaded preset must write the same bytes as the first.
        EXPECT_EQ (rewritten, written) << text;
    }
}

//==============================================================================
// Values: a number is clamped to the range; what is no finite number means
// the default. sub runs from 0 to 1 with the default 0.45.
struct ValueCase
{
    std::string text;
    float expected;
};

// Texts over 24 characters are shortened to their first 8, "...", their last 8, and the length.
// Example: the 3004-character case prints as "0.200000...00000005" (3004 chars).
void PrintTo (const ValueCase& c, std::ostream* os)
{
    if (c.text.size() > 24)
        *os << '"' << c.text.substr (0, 8) << "..." << c.text.substr (c.text.size() - 8) << "\" (" << c.text.size()
            << " chars)";
    else
        *os << '"' << c.text << '"';
}

// Texts that are not a finite decimal number give the default 0.45. This covers the empty text,
// trailing garbage, hex floats and a bare "1e". Exponents that overflow or underflow still count
// as numbers and are clamped to 1 or 0. Surrounding blanks, a leading plus sign and a 3000-digit
// mantissa are accepted.
const ValueCase valueCases[] = {
    { "nan", 0.45f },
    { "-nan", 0.45f },
    { "inf", 0.45f },
    { "-inf", 0.45f },
    { "", 0.45f },
    { "abc", 0.45f },
    { "0.5abc", 0.45f },
    { "0x1p-2", 0.45f },
    { "1e", 0.45f },
    { "1e9999999999", 1.0f },
    { "-1e9999999999", 0.0f },
    { "1e-9999999999", 0.0f },
    { "1e400", 1.0f },
    { "1e300", 1.0f },
    { "-1e300", 0.0f },
    { "0.25", 0.25f },
    { " 0.25 ", 0.25f },
    { "25e-2", 0.25f },
    { "+.25", 0.25f },
    { "0.1230000033974648", 0.123f },
    { "0.2" + std::string (3000, '0') + "5", 0.2f },
};

class ValueTest : public HostileDocumentTest, public ::testing::WithParamInterface<ValueCase>
{
protected:
    std::string document() const
    {
        // A minimal document that sets only sub, under the current name "V".
        return "<Vexolund currentPreset=\"V\"><PARAM id=\"sub\" value=\"" + GetParam().text + "\"/></Vexolund>";
    }

    void expectLoaded()
    {
        EXPECT_NEAR (value (ParamIds::sub), GetParam().expected, 1.0e-6f);
        EXPECT_FALSE (presets.isModified());

        // What is saved again is the parameter's own value, never the text.
        const auto saved = textOf (hostState());
        // The text written out again must not carry the non-finite spellings that were read in.
        // Case is ignored so that "NaN" and "Inf" are caught too.
        EXPECT_FALSE (saved.containsIgnoreCase ("nan")) << saved;
        EXPECT_FALSE (saved.containsIgnoreCase ("inf")) << saved;
        // The saved text is parsed again with the framework's reader, and the sub child's value
        // must equal the loaded value.
        const auto xml = juce::parseXML (saved);
        ASSERT_NE (xml, nullptr);
        const auto* child = xml->getChildByAttribute ("id", "sub");
        ASSERT_NE (child, nullptr);
        EXPECT_NEAR (child->getDoubleAttribute ("value"), GetParam().expected, 1.0e-6);
    }
};

TEST_P (ValueTest, FromAHostState)
{
    // 0.7 matches none of the expected values, so each expectation proves the load actually took
    // place.
    set (ParamIds::sub, 0.7f);
    restore (wrap (document()));
    expectLoaded();
}

TEST_P (ValueTest, FromAPresetFile)
{
    writePreset ("Values", document());
    set (ParamIds::sub, 0.7f);
    presets.loadPreset ("Values");
    expectLoaded();
}

INSTANTIATE_TEST_SUITE_P (Values, ValueTest, ::testing::ValuesIn (valueCases));

// The range is the parameter's own: output runs from -18 to 12 dB.
TEST_F (HostileDocumentTest, HugeExponentsClampToTheParametersRange)
{
    // The exponent is far beyond a double's range. Values clamp to the ends of each parameter's
    // own range, and the exact equality holds because clamping lands on the end values.
    restore (wrap ("<Vexolund><PARAM id=\"output\" value=\"1e99999999999999999999\"/></Vexolund>"));
    EXPECT_EQ (value (ParamIds::output), 12.0f);
    restore (wrap ("<Vexolund><PARAM id=\"output\" value=\"-1e99999999999999999999\"/></Vexolund>"));
    EXPECT_EQ (value (ParamIds::output), -18.0f);
    restore (wrap ("<Vexolund><PARAM id=\"drive\" value=\"1e99999\"/></Vexolund>"));
    EXPECT_EQ (value (ParamIds::drive), 1.0f);
}

//==============================================================================
// The framework's "base64:" attributes are kept as the text they are: an
// empty, negative or huge byte count neither allocates nor reaches a
// comparison of empty binary data, and the text goes out again unchanged.
TEST_F (HostileDocumentTest, Base64AttributesStayText)
{
    // Base64-prefixed attributes with empty, zero, negative and huge counts sit on the root and on
    // a parameter child. None of them may be decoded.
    const std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Vexolund base64:empty=\"\" base64:zero=\"0.\" "
        "base64:negative=\"-1.\" base64:huge=\"2000000000.\" currentPreset=\"B\"><PARAM "
        "id=\"mix\" value=\"0.5\" base64:x=\"\"/></Vexolund>";
    restore (wrap (text));

    // The modified flag follows mix away from 0.5 and back, so comparing against the reference
    // works with these attributes present.
    EXPECT_NEAR (value (ParamIds::mix), 0.5f, 1.0e-6f);
    EXPECT_FALSE (presets.isModified());
    set (ParamIds::mix, 0.6f);
    EXPECT_TRUE (presets.isModified());
    set (ParamIds::mix, 0.5f);
    EXPECT_FALSE (presets.isModified());

    const auto saved = textOf (hostState());
    // The root attributes must come back in their order and with their text unchanged.
    EXPECT_TRUE (saved.contains ("<Vexolund base64:empty=\"\" base64:zero=\"0.\" base64:negative=\"-1.\" "
                                 "base64:huge=\"2000000000.\" currentPreset=\"B\">"))
        << saved;
    EXPECT_TRUE (saved.contains ("base64:x=\"\"")) << saved;

    // The same document as a preset file must load and compare just as well.
    writePreset ("Binary", text);
    presets.loadPreset ("Binary");
    EXPECT_FALSE (presets.isModified());
    set (ParamIds::mix, 0.6f);
    EXPECT_TRUE (presets.isModified());
}

//==============================================================================
// A parameter named twice is bound to the later child; edits must go into
// that child, or the stale later one wins at the next load.
struct DuplicateCase
{
    const char* what;
    const char* children;
};

void PrintTo (const DuplicateCase& c, std::ostream* os) { *os << c.what; }

// In every case the last child naming mix says 0.7, and the earlier ones say something else or
// nothing. The third case shows that a child is bound by its id whatever its tag.
const DuplicateCase duplicateCases[] = {
    { "two PARAM children", "<PARAM id=\"mix\" value=\"0.9\"/><PARAM id=\"mix\" value=\"0.7\"/>" },
    { "three with others between",
      "<PARAM id=\"mix\" value=\"0.9\"/><PARAM id=\"sub\" value=\"0.3\"/><PARAM id=\"mix\" value=\"0.8\"/><PARAM "
      "id=\"mix\" value=\"0.7\"/>" },
    { "the later child of another tag", "<PARAM id=\"mix\" value=\"0.9\"/><Other id=\"mix\" value=\"0.7\"/>" },
    { "the earlier child without value", "<PARAM id=\"mix\"/><PARAM id=\"mix\" value=\"0.7\"/>" },
};

class DuplicateChildTest : public HostileDocumentTest, public ::testing::WithParamInterface<DuplicateCase>
{
protected:
    std::string document() const
    {
        return std::string ("<Vexolund currentPreset=\"Dup\">") + GetParam().children + "</Vexolund>";
    }
};

TEST_P (DuplicateChildTest, EditSaveReloadKeepsTheEdit)
{
    writePreset ("Dup", document());
    presets.loadPreset ("Dup");
    // The later child wins at load. If the edit below went into the earlier child, the stale 0.7
    // would come back instead of 0.4.
    ASSERT_NEAR (value (ParamIds::mix), 0.7f, 1.0e-6f);

    set (ParamIds::mix, 0.4f);
    presets.saveCurrentPreset();
    // Moves mix away from 0.4, so only the reload can bring 0.4 back.
    set (ParamIds::mix, 1.0f);
    presets.loadPreset ("Dup");

    EXPECT_NEAR (value (ParamIds::mix), 0.4f, 1.0e-6f);
    EXPECT_FALSE (presets.isModified());

    // and a second round, from the file the first one wrote
    set (ParamIds::mix, 0.3f);
    presets.saveCurrentPreset();
    // Loading a factory preset in between means the second reload reads the rewritten file, not
    // state left in memory.
    presets.loadFactoryPreset ("Factory/02 Bass Glue");
    presets.loadPreset ("Dup");
    EXPECT_NEAR (value (ParamIds::mix), 0.3f, 1.0e-6f);
}

TEST_P (DuplicateChildTest, EditHostStateRestoreKeepsTheEdit)
{
    restore (wrap (document()));
    ASSERT_NEAR (value (ParamIds::mix), 0.7f, 1.0e-6f);

    set (ParamIds::mix, 0.4f);
    // Modified against the reference taken at restore.
    EXPECT_TRUE (presets.isModified());
    const auto saved = hostState();

    VexolundAudioProcessor other;
    other.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_NEAR (other.apvts.getRawParameterValue (ParamIds::mix)->load(), 0.4f, 1.0e-6f);
    EXPECT_FALSE (other.presetManager.isModified());

    // an edit on the restored processor goes out in its next host state too
    auto* mix = other.apvts.getParameter (ParamIds::mix);
    // The parameter takes normalized values, so 0.2 is converted from its range first.
    mix->setValueNotifyingHost (mix->convertTo0to1 (0.2f));
    juce::MemoryBlock again;
    other.getStateInformation (again);
    // Restored into the first processor, which had 0.4: the restored processor's edit must have
    // reached its saved children.
    restore (again);
    EXPECT_NEAR (value (ParamIds::mix), 0.2f, 1.0e-6f);
}

INSTANTIATE_TEST_SUITE_P (Documents, DuplicateChildTest, ::testing::ValuesIn (duplicateCases));

//==============================================================================
// Documents at the limits of what one outside document may hold. The check
// meets each limit exactly; the largest document of each kind that the
// program takes goes out and comes back unchanged through both ways in; one
// step beyond, or a document whose saved form would not fit, changes nothing.
class DocumentLimitTest : public HostileDocumentTest, public ::testing::WithParamInterface<vexotest::limits::LimitCase>
{
protected:
    // The case's document at the largest count the program still takes, which may be below
    // countAtLimit.
    std::string largestTaken() const { return GetParam().document (vexotest::limits::largestTakenCount (GetParam())); }

    static bool accepts (const std::string& text) { return isAcceptableXmlDocument (text.data(), text.size()); }

    // The root's attributes (the current preset's name among them) and
    // children: what the program keeps of the document.
    static void expectSameRoot (const juce::String& saved, const std::string& document)
    {
        // Only the counts of root attributes and children are compared, not their values.
        const auto a = juce::parseXML (saved);
        const auto b = juce::parseXML (juce::String::fromUTF8 (document.data(), (int) document.size()));
        ASSERT_NE (a, nullptr);
        ASSERT_NE (b, nullptr);
        EXPECT_EQ (a->getNumAttributes(), b->getNumAttributes());
        EXPECT_EQ (a->getNumChildElements(), b->getNumChildElements());
    }

    void expectParametersAtTheDocumentsValues (VexolundAudioProcessor& p)
    {
        // Each parameter must sit at 0 clamped into its range. For example, a range from -18 to 12
        // gives 0, while a range starting above 0 gives its start.
        for (const auto* id : parameterIdsInHostOrder)
            EXPECT_EQ (p.apvts.getParameter (id)->convertFrom0to1 (p.apvts.getParameter (id)->getValue()),
                       juce::jlimit (p.apvts.getParameterRange (id).start, p.apvts.getParameterRange (id).end, 0.0f))
                << id;
    }
};

std::string caseName (const ::testing::TestParamInfo<vexotest::limits::LimitCase>& c) { return c.param.name; }

TEST_P (DocumentLimitTest, CheckMeetsTheLimitExactly)
{
    const auto& c = GetParam();
    const auto atLimit = c.atLimit();
    // The check itself sits at the limit: countAtLimit passes and one more is refused.
    EXPECT_TRUE (accepts (atLimit)) << c.limit;
    EXPECT_FALSE (accepts (c.overLimit())) << c.limit;

    // The documents hold what their saved form holds, so only its bytes can
    // keep the one at the limit out.
    const auto xml = parseCheckedXml (atLimit.data(), atLimit.size());
    ASSERT_NE (xml, nullptr);
    // An upper bound on the bytes of the saved form of the tree built from the document.
    const bool savedBytesFit = savedElementSizeBound (treeFromCheckedXml (*xml)) <= maxSavedTreeBytes;
    const auto taken = vexotest::limits::largestTakenCount (c);
    EXPECT_GT (taken, 0);
    // The largest count taken equals the limit exactly when the bound fits. Otherwise the saved
    // size alone keeps the document at the limit out.
    EXPECT_EQ (taken == c.countAtLimit, savedBytesFit) << taken << " of " << c.countAtLimit;
}

TEST_P (DocumentLimitTest, LargestTakenRoundTripsThroughTheHostState)
{
    const auto text = largestTaken();
    prepareModifiedState();
    restore (wrap (text));

    EXPECT_EQ (presets.currentPresetName, vexotest::limits::presetName);
    EXPECT_FALSE (presets.isModified());
    expectParametersAtTheDocumentsValues (processor);

    const auto saved = hostState();
    const auto savedText = textOf (saved);
    // What the program writes must pass its own check, or the state could be saved but never read
    // back.
    EXPECT_TRUE (accepts (savedText.toStdString()));
    expectSameRoot (savedText, text);

    VexolundAudioProcessor other;
    other.setStateInformation (saved.getData(), (int) saved.getSize());
    juce::MemoryBlock again;
    other.getStateInformation (again);
    EXPECT_EQ (again, saved);
    EXPECT_FALSE (other.presetManager.isModified());
}

TEST_P (DocumentLimitTest, LargestTakenRoundTripsThroughAPresetFile)
{
    const auto text = largestTaken();
    writePreset ("Limits/Taken", text);
    prepareModifiedState();
    presets.loadPreset ("Limits/Taken");

    EXPECT_EQ (presets.currentPresetName, "Limits/Taken");
    EXPECT_FALSE (presets.isModified());
    expectParametersAtTheDocumentsValues (processor);

    presets.saveCurrentPreset();
    const auto file = home.presetFolder().getChildFile ("Limits/Taken.xml");
    juce::MemoryBlock written;
    ASSERT_TRUE (file.loadFileAsData (written));
    EXPECT_TRUE (isAcceptableXmlDocument (written.getData(), written.getSize()));
    expectSameRoot (written.toString(), text);

    VexolundAudioProcessor other;
    // A second processor reads the same file from the shared preset folder and must land on the
    // same values.
    other.presetManager.loadPreset ("Limits/Taken");
    EXPECT_EQ (other.presetManager.currentPresetName, "Limits/Taken");
    EXPECT_FALSE (other.presetManager.isModified());
    expectParametersAtTheDocumentsValues (other);

    other.presetManager.saveCurrentPreset();
    juce::MemoryBlock rewritten;
    ASSERT_TRUE (file.loadFileAsData (rewritten));
    // Saving from that processor must write identical bytes.
    EXPECT_EQ (rewritten, written);
}

TEST_P (DocumentLimitTest, BeyondWhatIsTakenChangesNothing)
{
    const auto& c = GetParam();
    std::vector<std::string> refused { c.overLimit() };
    // The document at the limit is refused too when the saved-size bound keeps the taken count
    // below the limit.
    if (vexotest::limits::largestTakenCount (c) < c.countAtLimit)
        refused.push_back (c.atLimit());

    for (const auto& text : refused)
    {
        expectHostStateChangesNothing (text);
        expectPresetFileCountsAsMalformed (text);
    }
}

INSTANTIATE_TEST_SUITE_P (Limits, DocumentLimitTest, ::testing::ValuesIn (vexotest::limits::limitCases()), caseName);

//==============================================================================
// Documents within every limit whose saved form would not be: the program
// adds a child with a value for each parameter and names the current preset
// on the root, so such a state could be saved but never read back.
std::string namedAttributes (int count, const std::string& extra = {})
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += " " + vexotest::limits::numberedName ('a', i) + "=\"\"";
    return text + extra;
}

std::string repeated (const std::string& part, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += part;
    return text;
}

std::string distinctChildren (int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "<" + vexotest::limits::numberedName ('n', i) + "/>";
    return text;
}

// Each document sits exactly at one limit. The root plus maxElements - 1 children makes
// maxElements elements, and the root's name plus maxDistinctNames - 1 child names makes
// maxDistinctNames names. The program's additions, such as parameter children, currentPreset on
// the root or a value on PARAM, would push the saved form one past the limit.
const RefusedCase unsavableCases[] = {
    { "elements at the limit without the parameters' children",
      "<V>" + repeated ("<E/>", stateDocumentLimits.maxElements - 1) + "</V>" },
    { "distinct names at the limit without the parameters' names",
      "<V>" + distinctChildren (stateDocumentLimits.maxDistinctNames - 1) + "</V>" },
    { "a root full of attributes, without the current preset's name",
      "<V" + namedAttributes (stateDocumentLimits.maxAttributesPerElement) + "/>" },
    { "a parameter's child full of attributes, without a value",
      "<V><PARAM" + namedAttributes (stateDocumentLimits.maxAttributesPerElement - 1, " id=\"mix\"") + "/></V>" },
};

class UnsavableDocumentTest : public HostileDocumentTest, public ::testing::WithParamInterface<RefusedCase>
{
};

TEST_P (UnsavableDocumentTest, IsAcceptedByTheCheckButChangesNothing)
{
    const auto& text = GetParam().text;
    // ASSERT_TRUE: if the check itself refused the document, the behaviour checks below would
    // prove nothing about the saved-form limit.
    ASSERT_TRUE (isAcceptableXmlDocument (text.data(), text.size()));
    expectHostStateChangesNothing (text);
    expectPresetFileCountsAsMalformed (text);
}

INSTANTIATE_TEST_SUITE_P (Documents, UnsavableDocumentTest, ::testing::ValuesIn (unsavableCases));
} // namespace
