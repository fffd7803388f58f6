// The notice under the preset window that tells a SAVE failed: it says
// "Not saved: " and the system's reason, a SAVE that writes takes it away,
// and a reason of any length stays clear of its OK button.

#include "EditorTestSupport.h"

#include "processor/VexolundParameters.h"

namespace
{
using namespace vexotest;

class SaveNoticeTest : public EditorFixture
{
protected:
    vexolund::NoticeBox& notice() { return Access::saveNotice (*editor); }
    void clickSave() { Access::button (*editor, "savePresetButton").onClick(); }

    // The file that SAVE writes for the start-up preset.
    juce::File presetFile() const { return home.presetFolder().getChildFile ("Factory/01 Deep Foundation.xml"); }
};

TEST_F (SaveNoticeTest, AFailedSaveSaysWhyAndASaveThatWritesTakesTheNoticeAway)
{
    editor->setSize (1280, 720);
    set (vexolund::ParamIds::drive, 1.0f);

    struct Step
    {
        const char* what;
        bool blocked; // a folder where the preset file should be
        bool noticeShown;
    };
    const Step steps[] = {
        { "a SAVE that cannot write", true, true },       { "a SAVE that writes, the notice still open", false, false },
        { "a SAVE that cannot write again", true, true }, { "the same failure once more", true, true },
        { "a SAVE that writes", false, false },
    };

    float depth = 0.5f;
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        presetFile().deleteRecursively();
        if (step.blocked)
        {
            ASSERT_TRUE (presetFile().createDirectory());
        }
        set (vexolund::ParamIds::sub, depth += 0.05f);

        clickSave();

        EXPECT_EQ (notice().isVisible(), step.noticeShown);
        EXPECT_EQ (editor->presetDisplay().endsWith (" *"), step.blocked) << editor->presetDisplay();
        if (step.noticeShown)
        {
            EXPECT_EQ (notice().getText(), "Not saved: Is a directory");
            EXPECT_TRUE (editor->getLocalBounds().contains (notice().getBounds()));
        }
    }
}

// Drawn into a picture of its own: the box paints the message, its OK
// button is a child, so whatever bright pixel lies in the button's place
// is the message running under it.
TEST_F (SaveNoticeTest, ALongReasonStaysClearOfTheOkButtonAtEverySize)
{
    const auto reason = "Not saved: " + juce::String::repeatedString ("a reason far longer than the box ", 12);

    for (const auto size : editorSizes())
    {
        SCOPED_TRACE (sizeName (size));
        editor->setSize (size.x, size.y);
        notice().show (reason);

        juce::Image picture (juce::Image::ARGB, notice().getWidth(), notice().getHeight(), true);
        {
            juce::Graphics g (picture);
            notice().paint (g);
        }

        const auto brightIn = [&] (juce::Rectangle<int> area)
        {
            int bright = 0;
            for (int y = area.getY(); y < area.getBottom(); ++y)
                for (int x = area.getX(); x < area.getRight(); ++x)
                    if (picture.getPixelAt (x, y).getBrightness() > 0.3f)
                        ++bright;
            return bright;
        };

        const auto button = notice().okButton.getBounds();
        ASSERT_FALSE (button.isEmpty());
        EXPECT_EQ (brightIn (button), 0) << "text under the OK button";
        EXPECT_GT (brightIn (notice().getLocalBounds().withRight (button.getX()).reduced (4)), 50)
            << "the message is drawn";
    }
}
} // namespace
