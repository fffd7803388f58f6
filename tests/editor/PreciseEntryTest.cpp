// Knob read-outs and precise entry: label placement, value text, the value
// flash, and typing a value with Return, Escape or a loss of focus.

#include "EditorTestSupport.h"

#include "processor/VexolundParameters.h"

namespace
{
using namespace vexotest;
namespace ids = vexolund::ParamIds;

// Counts the change gestures and value changes the host would see.
class GestureCounter : public juce::AudioProcessorListener
{
public:
    // Counts every value change the processor reports, whether or not it comes inside a gesture.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++changes; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++begins; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++ends; }

    // The tests zero all three counters by assigning an empty counter (`gestures = {}`) before
    // each case, so each count covers only that case.
    int begins = 0, ends = 0, changes = 0;
};

class PreciseEntryTest : public EditorFixture
{
protected:
    void SetUp() override { processor.addListener (&gestures); }
    // The listener is removed before the base tear-down runs, so no report reaches the counter
    // after this point.
    void TearDown() override
    {
        processor.removeListener (&gestures);
        EditorFixture::TearDown();
    }

    // A double click as the knob reports it.
    void doubleClick (const char* member)
    {
        auto& k = knob (member);
        // Calls the knob's double-click callback directly with the knob itself, as the editor
        // would get it from the slider.
        k.onDoubleClick (k);
    }

    // Typed (or pasted) over the selection, through the field's input filter.
    void type (const juce::String& text) { field().insertTextAtCaret (text); }

    void press (int keyCode)
    {
        // The key goes straight to the field's key handler. Posted messages are then delivered, so
        // the commit or close that the handler posts has run before the test checks anything.
        field().keyPressed (juce::KeyPress (keyCode));
        deliverPostedMessages();
    }

    // The report the field posts when the keyboard focus leaves it. The test
    // editor is not on screen, so the framework cannot move real focus.
    void reportFocusLoss()
    {
        // The field's own focus-loss handler is called with a direct focus change. Any work it
        // posts then runs before returning.
        field().focusLost (juce::Component::focusChangedDirectly);
        deliverPostedMessages();
    }

    // Gives the knob whose entry is open, or nullptr once the entry has closed.
    VexolundKnobSlider* openKnob() { return Access::preciseEntryKnob (*editor); }

    GestureCounter gestures;
};

struct EntryCase
{
    const char* typed;
    // For cases that are not applied, this is the value set before typing, because the knob must
    // keep it.
    float expected; // the value applied, or the start value when nothing is
    // True when exactly one begin and one end gesture are expected. False when nothing is applied
    // and no gesture starts.
    bool applied;
};

TEST_F (PreciseEntryTest, TypedValueAndReturnOnAPercentKnob)
{
    // Bare numbers up to 1 are read as the value itself ("0.5" gives 0.5, "1" gives 1.0). Larger
    // bare numbers are read as percent ("2" gives 0.02, "50" gives 0.5). Results are held to 0..1,
    // so "150" gives 1 and "-20" gives 0. Spaces around the text are accepted. Text with no usable
    // number ("%", "", "dB") leaves 0.3 and starts no gesture.
    const EntryCase cases[] = {
        { "0.5", 0.5f, true },  { "1", 1.0f, true },      { "2", 0.02f, true },      { "50", 0.5f, true },
        { "50%", 0.5f, true },  { "0.5%", 0.005f, true }, { "150", 1.0f, true },     { "-20", 0.0f, true },
        { "-0.3", 0.0f, true }, { "%50", 0.0f, true },    { " 75 % ", 0.75f, true }, { "%", 0.3f, false },
        { "", 0.3f, false },    { "dB", 0.3f, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("typed \"") + c.typed + "\"");
        // Each case starts from 0.3, so the field opens showing "30%".
        set (ids::bite, 0.3f);
        gestures = {};

        doubleClick ("biteKnob");
        ASSERT_EQ (openKnob(), &knob ("biteKnob"));
        EXPECT_TRUE (field().isVisible());
        EXPECT_EQ (field().getText(), "30%");
        type (c.typed);
        press (juce::KeyPress::returnKey);

        // Both the parameter and the knob's own value must match, so the knob and the processor
        // cannot drift apart.
        EXPECT_NEAR (value (ids::bite), c.expected, 1e-6);
        EXPECT_NEAR (knob ("biteKnob").getValue(), c.expected, 1e-6);
        EXPECT_EQ (gestures.begins, c.applied ? 1 : 0);
        EXPECT_EQ (gestures.ends, c.applied ? 1 : 0);
        // After Return the entry is closed whether or not the text was applied.
        EXPECT_EQ (openKnob(), nullptr);
        EXPECT_FALSE (field().isVisible());
    }
}

TEST_F (PreciseEntryTest, TypedValueAndReturnOnOutputIsInDecibels)
{
    // The output entry is read in dB and held to the knob's range. -30 lands on -18 and "50%"
    // lands on 12. A lone "+" has no number, so 1.5 stays and no gesture starts.
    const EntryCase cases[] = {
        { "-3", -3.0f, true },   { "3 dB", 3.0f, true }, { "50%", 12.0f, true },
        { "-30", -18.0f, true }, { "0.5", 0.5f, true },  { "+", 1.5f, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("typed \"") + c.typed + "\"");
        set (ids::output, 1.5f);
        gestures = {};

        doubleClick ("outputKnob");
        EXPECT_EQ (field().getText(), "1.5 dB");
        type (c.typed);
        press (juce::KeyPress::returnKey);

        EXPECT_NEAR (value (ids::output), c.expected, 1e-5);
        EXPECT_NEAR (knob ("outputKnob").getValue(), c.expected, 1e-5);
        EXPECT_EQ (gestures.begins, c.applied ? 1 : 0);
        EXPECT_EQ (openKnob(), nullptr);
    }
}

TEST_F (PreciseEntryTest, ReturnAtOnceReappliesTheShownValue)
{
    set (ids::sub, 0.457f);
    gestures = {};
    doubleClick ("depthKnob");
    // 0.457 is shown rounded to "46%".
    EXPECT_EQ (field().getText(), "46%");
    // The whole text is selected on opening, so the first typed character replaces it.
    EXPECT_EQ (field().getHighlightedRegion(), juce::Range<int> (0, 3)) << "typing replaces the whole text";
    press (juce::KeyPress::returnKey);
    // The shown text is what gets parsed, so the stored 0.457 becomes 0.46.
    EXPECT_NEAR (value (ids::sub), 0.46f, 1e-6);
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.changes, 1) << "one gesture with a single value";

    set (ids::output, -2.5f);
    doubleClick ("outputKnob");
    press (juce::KeyPress::returnKey);
    // The dB text "-2.5 dB" parses back to exactly -2.5, so a round trip changes nothing.
    EXPECT_NEAR (value (ids::output), -2.5f, 1e-6);
}

TEST_F (PreciseEntryTest, EscapeDropsTheTypedText)
{
    doubleClick ("weightKnob");
    type ("80");
    press (juce::KeyPress::escapeKey);

    // 0.35 is the value the weight knob starts with. Escape leaves it, and no gesture begins.
    EXPECT_NEAR (value (ids::body), 0.35f, 1e-6);
    EXPECT_NEAR (knob ("weightKnob").getValue(), 0.35, 1e-6);
    EXPECT_EQ (gestures.begins, 0);
    EXPECT_EQ (openKnob(), nullptr);
    EXPECT_FALSE (field().isVisible());
}

TEST_F (PreciseEntryTest, FocusLossCommitsOnceOnly)
{
    doubleClick ("mixKnob");
    type ("70");
    reportFocusLoss();
    // Losing focus commits the typed "70" as 0.7 and closes the entry.
    EXPECT_NEAR (value (ids::mix), 0.7f, 1e-6);
    EXPECT_EQ (openKnob(), nullptr);

    // The report that follows a Return-closed entry finds nothing open.
    doubleClick ("mixKnob");
    type ("20");
    press (juce::KeyPress::returnKey);
    set (ids::mix, 0.9f);
    // This focus-loss report arrives after Return has closed the entry. It must not commit again,
    // so the 0.9 set in between stays.
    reportFocusLoss();
    EXPECT_NEAR (value (ids::mix), 0.9f, 1e-6);
}

TEST_F (PreciseEntryTest, DoubleClickOnTheSameKnobRestartsTheEntry)
{
    doubleClick ("depthKnob");
    type ("80");
    doubleClick ("depthKnob");

    EXPECT_EQ (openKnob(), &knob ("depthKnob"));
    // Opening the same knob again discards "80" unapplied. The field is refilled from the current
    // value of 0.45.
    EXPECT_EQ (field().getText(), "45%");
    EXPECT_NEAR (value (ids::sub), 0.45f, 1e-6);
    EXPECT_EQ (gestures.begins, 0);
}

TEST_F (PreciseEntryTest, DoubleClickOnAnotherKnobAppliesAndCloses)
{
    set (ids::body, 0.457f);
    doubleClick ("depthKnob");
    type ("80");

    doubleClick ("weightKnob");
    // Opening another knob first commits the pending "80" on the first one.
    EXPECT_NEAR (value (ids::sub), 0.8f, 1e-6) << "the first entry is applied";
    EXPECT_EQ (openKnob(), &knob ("weightKnob"));
    // The second field shows the new knob's value, 0.457 rounded to "46%".
    EXPECT_EQ (field().getText(), "46%");

    // Hiding the field for the first commit reports a focus loss, handled
    // after the second entry has opened: it closes that one at once.
    reportFocusLoss();
    EXPECT_EQ (openKnob(), nullptr);
    EXPECT_NEAR (value (ids::body), 0.46f, 1e-6) << "the shown value is re-applied";

    doubleClick ("weightKnob");
    deliverPostedMessages();
    // With no stale focus-loss report pending, the new entry stays open after posted messages run.
    EXPECT_EQ (openKnob(), &knob ("weightKnob")) << "a further double click stays open";
    EXPECT_TRUE (field().isVisible());
}

TEST_F (PreciseEntryTest, OpenFieldFollowsItsLabelOnResize)
{
    doubleClick ("outputKnob");
    // The field sits over the label above the output knob. The label's height is taken off its top
    // edge.
    EXPECT_EQ (field().getBounds(), juce::Rectangle<int> (1017, 617 - 17, 80, 14));

    editor->setSize (1920, 1080);
    // The open field is re-placed at every resize. At 1920 by 1080 its width grows from 80 to 120
    // and its height from 14 to 21.
    EXPECT_EQ (field().getBounds(), juce::Rectangle<int> (1526, 927 - 26, 120, 21));

    // A closed field stays where it was.
    press (juce::KeyPress::returnKey);
    editor->setSize (960, 540);
    // Once the entry is closed the field is no longer re-placed, so shrinking the editor leaves
    // the last bounds.
    EXPECT_EQ (field().getBounds(), juce::Rectangle<int> (1526, 927 - 26, 120, 21));
}

TEST_F (PreciseEntryTest, LabelBoundsAtFullWidth)
{
    editor->setSize (1920, 1080);
    // Labels below a knob start 15 past the bottom of the 273-high knob square that begins at 702.
    // Labels above end 26 over 927.
    const std::pair<const char*, juce::Rectangle<int>> rows[] = {
        { "depthKnob", { 72, 702 + 273 + 15, 273, 24 } }, // below: r(10) = 15, r(16) = 24
        { "movementKnob", { 1071, 702 + 273 + 15, 273, 24 } },
        { "mixKnob", { 1382, 927 - 26, 120, 21 } }, // above: r(17) = 25.5 to even = 26, r(14) = 21
        { "outputKnob", { 1526, 927 - 26, 120, 21 } },
    };
    for (const auto& [member, expected] : rows)
        EXPECT_EQ (Access::labelBounds (*editor, knob (member)), expected) << member;
}

TEST_F (PreciseEntryTest, ValueTextRoundsHalvesAwayFromZero)
{
    // Percent text is the value times 100, rounded with halves going up in size: 0.125 gives 12.5,
    // shown as 13%, and 0.005 gives 0.5, shown as 1%. dB text keeps one decimal, even at 0 and 12.
    const std::tuple<const char*, const char*, float, const char*> rows[] = {
        { "depthKnob", ids::sub, 0.45f, "45%" },       { "depthKnob", ids::sub, 1.0f, "100%" },
        { "depthKnob", ids::sub, 0.0f, "0%" },         { "weightKnob", ids::body, 0.125f, "13%" },
        { "mixKnob", ids::mix, 0.005f, "1%" },         { "outputKnob", ids::output, -2.5f, "-2.5 dB" },
        { "outputKnob", ids::output, 0.0f, "0.0 dB" }, { "outputKnob", ids::output, 12.0f, "12.0 dB" },
    };
    for (const auto& [member, id, v, text] : rows)
    {
        set (id, v);
        EXPECT_EQ (Access::formatted (*editor, knob (member)), text) << member << " at " << v;
    }
}

TEST_F (PreciseEntryTest, ValueFlashFollowsTheLastRelease)
{
    auto& depth = knob ("depthKnob");
    auto& bite = knob ("biteKnob");
    EXPECT_FALSE (Access::showsValue (*editor, depth));

    // An interaction change with false (entering or pressing) starts no flash.
    depth.onInteractionChanged (depth, false); // enter or press: no flash
    EXPECT_FALSE (Access::showsValue (*editor, depth));

    // A change with true (a release) shows the value until a deadline.
    depth.onInteractionChanged (depth, true);
    EXPECT_TRUE (Access::showsValue (*editor, depth));
    const auto deadline = Access::valueFlashUntilMs (*editor);
    // The deadline is an unsigned millisecond count. A deadline in the past would wrap to a huge
    // difference, so the upper bound also checks that it lies ahead: between 900 and 1000 ms from
    // now.
    EXPECT_LE (deadline - juce::Time::getMillisecondCounter(), 1000u);
    EXPECT_GE (deadline - juce::Time::getMillisecondCounter(), 900u);

    // One deadline serves the whole editor, so only the most recently released knob flashes.
    bite.onInteractionChanged (bite, true); // the next release takes over
    EXPECT_FALSE (Access::showsValue (*editor, depth));
    EXPECT_TRUE (Access::showsValue (*editor, bite));

    // Moving the deadline to now ends the flash at once.
    Access::valueFlashUntilMs (*editor) = juce::Time::getMillisecondCounter();
    EXPECT_FALSE (Access::showsValue (*editor, bite)) << "the flash has ended";

    bite.isDragging = true;
    // A knob being dragged shows its value with no flash running.
    EXPECT_TRUE (Access::showsValue (*editor, bite));
    bite.isDragging = false;

    bite.onInteractionChanged (bite, true);
    doubleClick ("depthKnob"); // opening an entry clears the flash
    EXPECT_FALSE (Access::showsValue (*editor, bite));
    EXPECT_TRUE (Access::showsValue (*editor, depth));
    // Opening an entry resets the deadline to 0. The knob being edited shows its value through the
    // entry instead.
    EXPECT_EQ (Access::valueFlashUntilMs (*editor), 0u);
}
} // namespace
