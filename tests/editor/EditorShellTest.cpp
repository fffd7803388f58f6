// The editor's frame: construction, bindings, tooltips, size rules, the
// layout at the design scale, the 33 ms timer tick and the repaints of a
// knob's read-out.

#include "EditorTestSupport.h"

#include "processor/VexolundParameters.h"

namespace
{
using namespace vexotest;
namespace ids = vexolund::ParamIds;

using EditorShellTest = EditorFixture;

// One child's expected bounds at each of the three sizes that editorSizes() yields, found by its
// member name.
struct LayoutRow
{
    // Must match a key in Access::child's map, which looks it up with std::map::at, so an unknown
    // name throws std::out_of_range instead of failing an expectation.
    const char* member;
    // Each rectangle is x, y, width, height in the editor's own coordinates, the frame getBounds()
    // reports a direct child in.
    juce::Rectangle<int> at960, at1280, at1920;

    // Picks a column by width alone, so any width other than 960 or 1280 gets the 1920 column. The
    // table only holds for the three widths in editorSizes().
    juce::Rectangle<int> at (int width) const { return width == 960 ? at960 : width == 1280 ? at1280 : at1920; }
};

// Bounds worked out by hand from the design-scale rules: halves of the
// scaled lengths go to the even neighbour (R(6) = 4 and R(150) = 112 at 960),
// fractions of the size are truncated (0.65 x 720 lies just below 468).
const LayoutRow layoutTable[] = {
    { "inputMeter", { 21, 108, 80, 226 }, { 28, 144, 106, 302 }, { 42, 216, 159, 453 } },
    { "outputMeter", { 859, 108, 80, 226 }, { 1146, 144, 106, 302 }, { 1719, 216, 159, 453 } },
    { "massDisplay", { 121, 108, 718, 226 }, { 160, 144, 960, 302 }, { 240, 216, 1440, 453 } },
    { "depthKnob", { 36, 351, 136, 136 }, { 48, 467, 182, 182 }, { 72, 702, 273, 273 } },
    { "weightKnob", { 202, 351, 136, 136 }, { 270, 467, 182, 182 }, { 405, 702, 273, 273 } },
    { "biteKnob", { 369, 351, 136, 136 }, { 492, 467, 182, 182 }, { 738, 702, 273, 273 } },
    { "movementKnob", { 536, 351, 136, 136 }, { 714, 467, 182, 182 }, { 1071, 702, 273, 273 } },
    { "monoLowsButton", { 691, 355, 41, 94 }, { 921, 473, 55, 126 }, { 1382, 711, 82, 189 } },
    { "followButton", { 740, 355, 41, 94 }, { 986, 473, 55, 126 }, { 1479, 711, 82, 189 } },
    { "driveButton", { 789, 355, 41, 94 }, { 1051, 473, 55, 126 }, { 1576, 711, 82, 189 } },
    { "killTrenchButton", { 838, 355, 41, 94 }, { 1116, 473, 55, 126 }, { 1673, 711, 82, 189 } },
    { "mixKnob", { 691, 463, 60, 44 }, { 921, 617, 80, 58 }, { 1382, 927, 120, 87 } },
    { "outputKnob", { 763, 463, 60, 44 }, { 1017, 617, 80, 58 }, { 1526, 927, 120, 87 } },
    { "previousPresetButton", { 333, 21, 27, 27 }, { 445, 27, 36, 36 }, { 668, 41, 54, 54 } },
    { "nextPresetButton", { 676, 21, 27, 27 }, { 901, 27, 36, 36 }, { 1352, 41, 54, 54 } },
    { "savePresetButton", { 717, 21, 42, 27 }, { 955, 27, 56, 36 }, { 1433, 41, 84, 54 } },
    { "initPresetButton", { 765, 21, 42, 27 }, { 1019, 27, 56, 36 }, { 1529, 41, 84, 54 } },
    { "presetMenuButton", { 813, 21, 36, 27 }, { 1083, 27, 48, 36 }, { 1625, 41, 72, 54 } },
};

TEST_F (EditorShellTest, LayoutAtBothLimitsAndTheFirstSize)
{
    // Each height is 0.17 of the editor height, truncated. For example, 0.17 x 720 = 122.4 gives
    // 122, and 0.17 x 540 = 91.8 gives 91.
    const std::map<int, juce::Rectangle<int>> headerBand {
        { 960, { 0, 0, 960, 91 } },
        { 1280, { 0, 0, 1280, 122 } },
        { 1920, { 0, 0, 1920, 183 } },
    };

    // setSize lays the children out again on each pass, so every row is checked against the bounds
    // of that size and not of the one before.
    for (const auto size : editorSizes())
    {
        SCOPED_TRACE (sizeName (size));
        editor->setSize (size.x, size.y);

        // The failure message names the member because the trace above only names the size.
        for (const auto& row : layoutTable)
            EXPECT_EQ (child (row.member).getBounds(), row.at (size.x)) << row.member;

        // The band the tick repaints when the preset text changes: the
        // modified marker comes and goes as DEPTH leaves and regains its
        // stored value.
        auto& recorder = recordRepaints();
        // Sets DEPTH on the other side of 0.5 from where it stands, so each pass really moves the
        // parameter. For example, 0.3 becomes 0.9, and on the next pass 0.9 becomes 0.45.
        set (ids::sub, value (ids::sub) < 0.5f ? 0.9f : 0.45f);
        // Calls timerCallback directly, so the test never waits for the real timer.
        Access::tick (*editor);
        // Each pass installs a fresh recorder with empty areas, replacing the last one, so the
        // count covers only this pass's tick.
        EXPECT_EQ (recorder.count (headerBand.at (size.x)), 1);
    }
}

// No resize happens before these checks, so they see the size and limits the constructor set up.
TEST_F (EditorShellTest, FirstSizeResizeLimitsAndTimer)
{
    EXPECT_EQ (editor->getWidth(), 1280);
    EXPECT_EQ (editor->getHeight(), 720);
    EXPECT_TRUE (editor->isResizable());

    auto* constrainer = editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getMinimumWidth(), 960);
    EXPECT_EQ (constrainer->getMinimumHeight(), 540);
    EXPECT_EQ (constrainer->getMaximumWidth(), 1920);
    EXPECT_EQ (constrainer->getMaximumHeight(), 1080);
    // The ratio is width over height, 1280 / 720, about 1.778, which equals 1920 / 1080 and 960 /
    // 540.
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 1280.0 / 720.0);

    // A request off the ratio and beyond the limit is brought back to 16:9.
    editor->setBoundsConstrained ({ 0, 0, 2400, 1000 });
    EXPECT_LE (editor->getWidth(), 1920);
    // Exact 16:9 is checked with integers to avoid rounding. For example, 1920 x 9 = 17280 = 1080
    // x 16.
    EXPECT_EQ (editor->getWidth() * 9, editor->getHeight() * 16);

    // The timer must already run after construction, and no start call is made here.
    EXPECT_TRUE (Access::isTimerRunning (*editor));
    EXPECT_EQ (Access::timerInterval (*editor), 33);
}

TEST_F (EditorShellTest, ControlsCarryTheirTextsAndTooltips)
{
    // text is the button text for buttons and the component name for anything else, here the
    // knobs.
    struct Row
    {
        const char* member;
        const char* text;
        const char* tooltip;
    };
    const Row rows[] = {
        { "depthKnob", "DEPTH", "Octave-down, level-following sub foundation." },
        { "weightKnob", "WEIGHT", "Low-mid weight and stereo harmonics." },
        { "biteKnob", "BITE", "Upper-bass harmonics and edge." },
        { "movementKnob", "MOVEMENT", "Envelope-reactive pitch and harmonic motion." },
        { "mixKnob", "MIX", "Blend original and processed signal." },
        { "outputKnob", "OUTPUT", "Final output trim." },
        { "monoLowsButton", "MONO LOWS", "Mono-sums the source low band." },
        { "followButton", "FOLLOW", "Track one octave below source. Off: fixed 55 Hz." },
        { "driveButton", "DRIVE", "Wet-only final saturation." },
        { "killTrenchButton", "KILL TRENCH", "24 dB/oct high-pass at 20 Hz to remove infrasonic rumble." },
        { "previousPresetButton", "<", "" },
        { "nextPresetButton", ">", "" },
        { "savePresetButton", "SAVE", "" },
        { "initPresetButton", "INIT", "" },
        { "presetMenuButton", "...", "" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.member);
        auto& c = child (row.member);
        EXPECT_TRUE (c.isVisible());
        auto* tooltipClient = dynamic_cast<juce::SettableTooltipClient*> (&c);
        // An ASSERT inside the loop returns from the whole test, so a control without a tooltip
        // client skips every later row.
        ASSERT_NE (tooltipClient, nullptr);
        EXPECT_EQ (tooltipClient->getTooltip(), row.tooltip);

        // Buttons carry their caption as button text, while a knob's shown name is checked through
        // getName.
        if (auto* b = dynamic_cast<juce::Button*> (&c))
            EXPECT_EQ (b->getButtonText(), row.text);
        else
            EXPECT_EQ (c.getName(), row.text);
    }
}

TEST_F (EditorShellTest, KnobsAndSwitchesAreBoundToTheirParameters)
{
    // Checks the binding both ways: turnedTo moves the knob and is read from the parameter, and
    // setTo is set on the parameter and read from the knob.
    struct KnobRow
    {
        const char* member;
        const char* id;
        double turnedTo; // by the knob
        float setTo; // by the parameter
    };
    // Values are in each parameter's own units, because value() reads the raw value and set()
    // converts with convertTo0to1. That is why OUTPUT uses -7.5 and 4.5 while the other knobs stay
    // between 0 and 1.
    const KnobRow knobs[] = {
        { "depthKnob", ids::sub, 0.81, 0.25f }, { "weightKnob", ids::body, 0.12, 0.25f },
        { "biteKnob", ids::bite, 0.64, 0.25f }, { "movementKnob", ids::movement, 0.9, 0.25f },
        { "mixKnob", ids::mix, 0.33, 0.25f },   { "outputKnob", ids::output, -7.5, 4.5f },
    };
    for (const auto& row : knobs)
    {
        SCOPED_TRACE (row.member);
        auto& k = knob (row.member);
        EXPECT_EQ (k.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
        EXPECT_EQ (k.getTextBoxPosition(), juce::Slider::NoTextBox);
        const auto rotary = k.getRotaryParameters();
        // All six knobs must share this exact sweep and stop at both ends.
        EXPECT_FLOAT_EQ (rotary.startAngleRadians, 3.7699115f);
        EXPECT_FLOAT_EQ (rotary.endAngleRadians, 8.796459f);
        EXPECT_TRUE (rotary.stopAtEnd);

        // Synchronous notification lets listeners on the slider act before the next line reads the
        // parameter.
        k.setValue (row.turnedTo, juce::sendNotificationSync);
        EXPECT_NEAR (value (row.id), row.turnedTo, 1e-6);
        set (row.id, row.setTo);
        EXPECT_NEAR (k.getValue(), row.setTo, 1e-6);
    }

    const std::pair<const char*, const char*> switches[] = {
        { "monoLowsButton", ids::monoLows },
        { "followButton", ids::follow },
        { "driveButton", ids::drive },
        { "killTrenchButton", ids::killTrench },
    };
    for (const auto& [member, id] : switches)
    {
        SCOPED_TRACE (member);
        auto& b = Access::button (*editor, member);
        EXPECT_TRUE (b.getClickingTogglesState());
        // A switch counts as on above 0.5, and the flip starts from whatever state it is in, so
        // the check holds for either default.
        const bool wasOn = value (id) > 0.5f;
        EXPECT_EQ (b.getToggleState(), wasOn);
        b.setToggleState (! wasOn, juce::sendNotificationSync);
        EXPECT_EQ (value (id) > 0.5f, ! wasOn);
    }
}

TEST_F (EditorShellTest, EntryFieldStartsHiddenAndAcceptsOnlyValueCharacters)
{
    auto& f = field();
    EXPECT_FALSE (f.isVisible());
    EXPECT_EQ (f.getParentComponent(), editor.get());
    EXPECT_FALSE (f.isMultiLine());
    EXPECT_FLOAT_EQ (f.getFont().getHeight(), 11.5f);
    EXPECT_TRUE (f.getFont().isBold());
    EXPECT_EQ (f.findColour (juce::TextEditor::textColourId).getARGB(), 0xFFE0E8E4u);
    EXPECT_EQ (f.findColour (juce::TextEditor::backgroundColourId).getARGB(), 0xFF050F10u);
    EXPECT_EQ (f.findColour (juce::TextEditor::outlineColourId).getARGB(), 0xC7D9C9A3u);
    EXPECT_EQ (f.findColour (juce::TextEditor::focusedOutlineColourId).getARGB(), 0xE6FFB147u);

    f.setText ({}, false);
    // Digits, '-', '.', '+', '%', space and the letters b, B, d and D survive. The letters a, c,
    // x, y and z are dropped, so "-12.5abc% dBDbxyz+" leaves "-12.5b% dBDb+".
    f.insertTextAtCaret ("-12.5abc% dBDbxyz+");
    EXPECT_EQ (f.getText(), "-12.5b% dBDb+");

    f.setText ({}, false);
    // Twenty-three digits go in and eighteen are kept, which caps the field's length.
    f.insertTextAtCaret ("12345678901234567890123");
    EXPECT_EQ (f.getText().length(), 18);
}

TEST_F (EditorShellTest, TickRepaintsDisplayAndMetersEvenWithoutAudio)
{
    auto& recorder = recordRepaints();
    Access::tick (*editor);

    // Nothing changed since construction: no header band, no whole repaint.
    const std::vector<juce::Rectangle<int>> expected {
        child ("massDisplay").getBounds(),
        child ("inputMeter").getBounds(),
        child ("outputMeter").getBounds(),
    };
    // The whole vector is compared, so order and count both matter: the display first, then the
    // input meter, then the output meter, each once and nothing else.
    EXPECT_EQ (recorder.areas, expected);
}

TEST_F (EditorShellTest, TickRepaintsHeaderBandOnceWhenPresetTextChanges)
{
    // The header band at the first size of 1280 x 720.
    const juce::Rectangle<int> band { 0, 0, 1280, 122 };
    auto& recorder = recordRepaints();

    // The modified marker appears after a change that nothing else repaints.
    set (ids::bite, 0.7f);
    Access::tick (*editor);
    EXPECT_EQ (recorder.count (band), 1);
    EXPECT_EQ (recorder.count (RepaintRecorder::wholeEditor()), 0);

    // The second tick sees the same preset text as the first, so the count must stay at one.
    Access::tick (*editor);
    EXPECT_EQ (recorder.count (band), 1) << "an unchanged text repaints nothing";

    // A different preset from outside the editor (as a restored host state).
    processor.presetManager.loadPreset ("Factory/03 Small Speaker");
    // The load changes the text without any control being touched, and the tick alone notices it
    // and repaints the band a second time.
    Access::tick (*editor);
    EXPECT_EQ (recorder.count (band), 2);
}

TEST_F (EditorShellTest, TickRepaintsWholeEditorWhenTheShownValueSetEmptiesOrFills)
{
    auto& depth = knob ("depthKnob");
    auto& weight = knob ("weightKnob");
    auto& recorder = recordRepaints();
    // Counts only the whole-editor entries in this test's recorder.
    const auto wholeRepaints = [&recorder] { return recorder.count (RepaintRecorder::wholeEditor()); };

    depth.onInteractionChanged (depth, true); // released: the value flash starts
    // The set of knobs showing a value goes from empty to one knob, which gives one whole repaint.
    Access::tick (*editor);
    EXPECT_EQ (wholeRepaints(), 1);
    Access::tick (*editor);
    EXPECT_EQ (wholeRepaints(), 1) << "still shown: no further repaint";

    // The flash ends while another knob is dragged: the set stays non-empty.
    weight.isDragging = true;
    // Moving the deadline to the current counter makes the flash due at the next tick, as the
    // showsValue check below confirms.
    Access::valueFlashUntilMs (*editor) = juce::Time::getMillisecondCounter();
    Access::tick (*editor);
    // WEIGHT's drag keeps the set non-empty, so the flash ending alone repaints nothing whole.
    EXPECT_EQ (wholeRepaints(), 1);
    EXPECT_FALSE (Access::showsValue (*editor, depth));

    weight.isDragging = false;
    // With the drag over, the set empties, and that gives the second whole repaint.
    Access::tick (*editor);
    EXPECT_EQ (wholeRepaints(), 2) << "the last shown value ended";
}

TEST_F (EditorShellTest, ValueChangeRepaintsTheReadOutOnlyWhileTheKnobShowsIt)
{
    // One knob with its label under it, one with its label above.
    for (const char* member : { "depthKnob", "outputKnob" })
    {
        SCOPED_TRACE (member);
        auto& k = knob (member);
        // The rectangle the read-out is drawn in, and the only area counted below.
        const auto label = Access::labelBounds (*editor, k);
        // Maps a fraction of the knob's travel to a value, so the same fractions fit DEPTH's range
        // and OUTPUT's.
        const auto at = [&k] (double proportion) { return k.proportionOfLengthToValue (proportion); };
        auto& recorder = recordRepaints();

        // Moved by a preset load or the host while it shows its name.
        k.setValue (at (0.37), juce::sendNotificationSync);
        // Not dragged and not flashing, the knob shows its name, so a value change must not
        // repaint that area.
        EXPECT_EQ (recorder.count (label), 0);

        // Dragged, the read-out follows every step.
        k.isDragging = true;
        k.setValue (at (0.91), juce::sendNotificationSync);
        k.setValue (at (0.52), juce::sendNotificationSync);
        k.isDragging = false;
        // Two steps while dragging give exactly two repaints of the read-out.
        EXPECT_EQ (recorder.count (label), 2);
    }
}
} // namespace
