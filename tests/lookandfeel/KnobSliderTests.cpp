// VexolundKnobSlider: what the owner is told, and when, around the slider's
// own mouse handling.

#include "editor/VexolundKnobSlider.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
juce::MouseEvent mouseEvent (juce::Component& target, juce::Point<float> position, int clicks = 1, bool dragged = false)
{
    // One timestamp serves as both the event time and the press time, and the position doubles as
    // the press position, so each event looks like a press at that very point; clicks carries the
    // click count a double click needs, and dragged marks a drag.
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(),
                             position,
                             juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                             juce::MouseInputSource::defaultPressure,
                             juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation,
                             juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY,
                             &target,
                             &target,
                             now,
                             position,
                             now,
                             clicks,
                             dragged);
}

// A knob set up like the editor's, with every notification logged together
// with the isDragging flag at that moment.
class KnobSlider : public ::testing::Test
{
protected:
    // Callbacks are attached last, so setting the start value of 0.3 logs nothing; each test then
    // starts with an empty log.
    KnobSlider()
    {
        knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        knob.setRange (0.0, 1.0);
        knob.setBounds (0, 0, 100, 100);
        knob.setValue (0.3, juce::dontSendNotification);
        // 0.9 is far from 0.3, so a jump to the double-click value would show in the getValue
        // checks.
        knob.setDoubleClickReturnValue (true, 0.9);

        knob.onDragStart = [this] { log ("dragStart"); };
        knob.onValueChange = [this] { log ("value"); };
        knob.onDragEnd = [this] { log ("dragEnd"); };
        // The released flag picks the entry: true logs "released", false logs "interaction".
        knob.onInteractionChanged = [this] (VexolundKnobSlider& k, bool released)
        {
            EXPECT_EQ (&k, &knob);
            log (released ? "released" : "interaction");
        };
        knob.onDoubleClick = [this] (VexolundKnobSlider& k)
        {
            EXPECT_EQ (&k, &knob);
            log ("doubleClick");
        };
    }

    // Each entry carries the isDragging flag at call time, e.g. "dragStart+" means the flag was
    // already set when onDragStart ran.
    void log (const std::string& what) { events.push_back (what + (knob.isDragging ? "+" : "-")); }

    // Returns the log and empties it, so each expectation sees only what happened since the last
    // take.
    std::vector<std::string> take() { return std::exchange (events, {}); }

    VexolundKnobSlider knob;
    std::vector<std::string> events;
    const juce::Point<float> centre { 50.0f, 50.0f };
};

using Events = std::vector<std::string>;

TEST_F (KnobSlider, EnterExitPressAndReleaseAreEachReportedOnce)
{
    knob.mouseEnter (mouseEvent (knob, centre));
    EXPECT_EQ (take(), (Events { "interaction-" }));

    knob.mouseDown (mouseEvent (knob, centre));
    // The flag is set before either callback runs on a press; on release, dragEnd still sees it
    // set and released sees it cleared.
    EXPECT_EQ (take(), (Events { "dragStart+", "interaction+" }));

    knob.mouseUp (mouseEvent (knob, centre));
    EXPECT_EQ (take(), (Events { "dragEnd+", "released-" }));

    knob.mouseExit (mouseEvent (knob, centre));
    EXPECT_EQ (take(), (Events { "interaction-" }));
    EXPECT_DOUBLE_EQ (knob.getValue(), 0.3);
}

TEST_F (KnobSlider, SliderNotificationsOfAGestureSeeTheKnobDragged)
{
    // An absolute rotary knob moves on the press itself.
    knob.setSliderStyle (juce::Slider::Rotary);

    // With Rotary style the angle of the press point sets the value; (95, 50) lies right of the
    // centre, away from the angle of 0.3.
    knob.mouseDown (mouseEvent (knob, { 95.0f, 50.0f }));
    EXPECT_EQ (take(), (Events { "dragStart+", "value+", "interaction+" }));
    const auto pressedValue = knob.getValue();
    EXPECT_NE (pressedValue, 0.3);

    // (50, 95) lies straight below the centre, a different angle, hence a different value.
    knob.mouseDrag (mouseEvent (knob, { 50.0f, 95.0f }, 1, true));
    EXPECT_EQ (take(), (Events { "value+" }));
    EXPECT_NE (knob.getValue(), pressedValue);

    knob.mouseUp (mouseEvent (knob, { 50.0f, 95.0f }, 1, true));
    EXPECT_EQ (take(), (Events { "dragEnd+", "released-" }));
    EXPECT_FALSE (knob.isDragging);
}

TEST_F (KnobSlider, DoubleClickIsOneMoreReleaseAndKeepsTheValue)
{
    // The framework's order: down, up, down, up, then the double click.
    knob.mouseDown (mouseEvent (knob, centre));
    knob.mouseUp (mouseEvent (knob, centre));
    knob.mouseDown (mouseEvent (knob, centre, 2));
    knob.mouseUp (mouseEvent (knob, centre, 2));
    // Discards the drag and release entries of the two clicks, leaving only what the double click
    // itself reports.
    take();

    knob.mouseDoubleClick (mouseEvent (knob, centre, 2));
    EXPECT_EQ (take(), (Events { "doubleClick-" }));
    EXPECT_DOUBLE_EQ (knob.getValue(), 0.3) << "the slider's jump to its double-click value must not run";
}

// A second press with no release leaves the drag open; the double click must first emit dragEnd
// while the flag is still set.
TEST_F (KnobSlider, DoubleClickClosesADragThatIsStillOpen)
{
    knob.mouseDown (mouseEvent (knob, centre, 2));
    take();

    knob.mouseDoubleClick (mouseEvent (knob, centre, 2));
    EXPECT_EQ (take(), (Events { "dragEnd+", "doubleClick-" }));
    EXPECT_FALSE (knob.isDragging);
    EXPECT_DOUBLE_EQ (knob.getValue(), 0.3);
}

// A disabled slider starts no drag, so dragStart and dragEnd are absent, yet the flag and the
// interaction and release reports still follow the button.
TEST_F (KnobSlider, PressOnADisabledKnobIsStillReported)
{
    knob.setEnabled (false);

    knob.mouseDown (mouseEvent (knob, centre));
    EXPECT_EQ (take(), (Events { "interaction+" }));
    EXPECT_TRUE (knob.isDragging);

    knob.mouseUp (mouseEvent (knob, centre));
    EXPECT_EQ (take(), (Events { "released-" }));
    EXPECT_FALSE (knob.isDragging);
}

// With both owner callbacks cleared, only the slider's drag callbacks log: two presses give two
// dragStart and dragEnd pairs.
TEST_F (KnobSlider, WithoutCallbacksTheFlagStillFollowsTheButton)
{
    knob.onInteractionChanged = nullptr;
    knob.onDoubleClick = nullptr;

    knob.mouseEnter (mouseEvent (knob, centre));
    knob.mouseDown (mouseEvent (knob, centre));
    EXPECT_TRUE (knob.isDragging);
    knob.mouseUp (mouseEvent (knob, centre));
    EXPECT_FALSE (knob.isDragging);

    knob.mouseDown (mouseEvent (knob, centre, 2));
    knob.mouseDoubleClick (mouseEvent (knob, centre, 2));
    EXPECT_FALSE (knob.isDragging);
    knob.mouseExit (mouseEvent (knob, centre));

    EXPECT_EQ (take(), (Events { "dragStart+", "dragEnd+", "dragStart+", "dragEnd+" }));
    EXPECT_DOUBLE_EQ (knob.getValue(), 0.3);
}

TEST (KnobSliderLifetime, DeletingThroughTheTooltipBaseReleasesTheCallbacks)
{
    auto token = std::make_shared<int> (0);
    auto* knob = new VexolundKnobSlider();
    knob->onInteractionChanged = [token] (VexolundKnobSlider&, bool) {};
    knob->onDoubleClick = [token] (VexolundKnobSlider&) {};
    // Three owners: the local token and one copy captured by each lambda.
    EXPECT_EQ (token.use_count(), 3);

    // Deleting through the tooltip base must still run the knob's destructor; only then are both
    // lambdas destroyed and the count falls back to 1.
    std::unique_ptr<juce::SettableTooltipClient> asTooltipClient (knob);
    asTooltipClient.reset();
    EXPECT_EQ (token.use_count(), 1);
}
} // namespace
