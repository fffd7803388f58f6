// VexoLookAndFeel drawn into images and probed where the states differ, plus
// the tooltip placement rules. Every control is also rendered once into
// test-output/lookandfeel-gallery.png, which must match the committed
// reference picture.

#include "editor/JuceCompat.h"
#include "editor/VexoLookAndFeel.h"
#include "editor/VexolundImages.h"
#include "editor/VexolundPalette.h"
#include "support/ReferencePicture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;
// The knob sweeps 1.6 pi radians, from 1.2 pi to 2.8 pi. Position 0.5 lands on 2 pi, which
// `KnobGeometry::at` maps straight up from the centre.
constexpr float startAngle = 1.2f * pi;
constexpr float endAngle = 2.8f * pi;

::testing::AssertionResult colourNear (juce::Colour actual, juce::Colour expected, int tolerance = 3)
{
    // Every channel, alpha included, must lie within the tolerance. With the default of 3, an
    // actual red of 10 against an expected 13 passes, and against 14 it fails.
    const bool ok = std::abs (actual.getRed() - expected.getRed()) <= tolerance
                    && std::abs (actual.getGreen() - expected.getGreen()) <= tolerance
                    && std::abs (actual.getBlue() - expected.getBlue()) <= tolerance
                    && std::abs (actual.getAlpha() - expected.getAlpha()) <= tolerance;
    if (ok)
        return ::testing::AssertionSuccess();
    // The failure message shows both colours as hex with alpha, so a failing probe tells which
    // channel drifted.
    return ::testing::AssertionFailure() << "got 0x" << actual.toDisplayString (true) << ", expected 0x"
                                         << expected.toDisplayString (true);
}

// The `true` clears the image to fully transparent, so any pixel a drawing call leaves untouched
// reads alpha 0; the knob size tests depend on this.
juce::Image blank (int w, int h) { return juce::Image (juce::Image::ARGB, w, h, true); }

// Each helper draws one control straight through the look-and-feel into a fresh transparent image
// of the requested size. Tests can then probe pixels for any state without a window or mouse
// events.
class LookAndFeelDrawing : public ::testing::Test
{
protected:
    // `position` is the 0..1 proportion handed directly to `drawRotarySlider`, with the knob
    // filling the whole image from the origin. The fixture's slider is passed only as the
    // component argument.
    juce::Image knob (int w, int h, float position)
    {
        auto image = blank (w, h);
        juce::Graphics g (image);
        laf.drawRotarySlider (g, 0, 0, w, h, position, startAngle, endAngle, slider);
        return image;
    }

    // A local button is sized like the image so the drawing fills it. Its toggle state is set
    // without notification, and hover and press come from the arguments rather than from real
    // mouse input.
    juce::Image toggle (int w, int h, bool on, bool highlighted, bool down)
    {
        juce::ToggleButton button;
        button.setSize (w, h);
        button.setToggleState (on, juce::dontSendNotification);
        auto image = blank (w, h);
        juce::Graphics g (image);
        laf.drawToggleButton (g, button, highlighted, down);
        return image;
    }

    // The face colour comes from the look-and-feel, not from this red argument: the tests below
    // expect non-red faces at the centre.
    juce::Image textButton (int w, int h, bool highlighted, bool down)
    {
        juce::TextButton button;
        button.setSize (w, h);
        auto image = blank (w, h);
        juce::Graphics g (image);
        laf.drawButtonBackground (g, button, juce::Colours::red, highlighted, down);
        return image;
    }

    // The sizes the tests pass here (112 x 28, 218 x 44) are the box sizes that `getTooltipBounds`
    // is expected to give for one-line and two-line tips.
    juce::Image tooltip (const juce::String& text, int w, int h)
    {
        auto image = blank (w, h);
        juce::Graphics g (image);
        laf.drawTooltip (g, text, w, h);
        return image;
    }

    // gtest builds a new fixture for each test, so every test starts from a freshly constructed
    // look-and-feel.
    vexolund::VexoLookAndFeel laf;
    juce::Slider slider;
};

TEST_F (LookAndFeelDrawing, ConstructorSetsTheTextAndTextBoxColours)
{
    const std::pair<int, juce::Colour> expected[] = {
        { juce::TextButton::buttonColourId, juce::Colour (0xFF1D3135) },
        { juce::TextButton::textColourOffId, vexolund::palette::label },
        { juce::ToggleButton::textColourId, vexolund::palette::label },
        { juce::Slider::textBoxTextColourId, vexolund::palette::label },
        { juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack },
        { juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack },
    };
    // The colour id is printed in hex so a failure names the entry that differs.
    for (const auto& [id, colour] : expected)
        EXPECT_EQ (laf.findColour (id), colour) << "colour id 0x" << juce::String::toHexString (id);
}

// Knob: 200 x 200 gives the area (9, 9, 182, 182), centre (100, 100), R = 70.98.
struct KnobGeometry
{
    // `r` repeats the look-and-feel's 0.39 fraction of the 182-pixel square area.
    float cx = 100.0f, cy = 100.0f, r = 0.39f * 182.0f;

    // The angle is measured clockwise from straight up: x = cx + radius sin, y = cy − radius cos,
    // each floored. For example, angle 2 pi at radius 0.4 R (28.39) gives (100, floor 71.61) =
    // (100, 71).
    juce::Point<int> at (float radius, float angle) const
    {
        return { (int) std::floor (cx + radius * std::sin (angle)), (int) std::floor (cy - radius * std::cos (angle)) };
    }
    // There are 25 ticks, i = 0..24, spaced 1.6 pi / 24 = pi / 15 apart; tick 12 falls on 2 pi.
    static float tickAngle (int i) { return startAngle + (float) i * (endAngle - startAngle) / 24.0f; }
    // Ticks sit 13 px outside R, so tick 12 is at radius 83.98, which gives pixel (100, 16).
    juce::Point<int> tick (int i) const { return at (r + 13.0f, tickAngle (i)); }
};

// Loose channel thresholds classify a pixel as lit tick or pointer without pinning its exact
// colour.
bool isLitTick (juce::Colour c) { return c.getGreen() > 150 && c.getBlue() > 170; }
bool isPointer (juce::Colour c) { return c.getRed() > 170 && c.getGreen() > 170; }

TEST_F (LookAndFeelDrawing, KnobLightsTicksUpToItsValueAndPointsAtIt)
{
    const KnobGeometry k;
    struct Case
    {
        float position;
        int litTicks;
        float pointerAngle;
    };
    // The lit count is floor(position × 24) + 1: position 0 lights tick 0 only, 0.5 lights ticks
    // 0–12, and 1 lights all 25. The pointer is probed at 0.4 R along all three angles, and only
    // the angle matching the value may show it.
    for (const auto& c : { Case { 0.0f, 1, startAngle }, Case { 0.5f, 13, 2.0f * pi }, Case { 1.0f, 25, endAngle } })
    {
        SCOPED_TRACE ("position " + std::to_string (c.position));
        const auto image = knob (200, 200, c.position);

        for (int i = 0; i < 25; ++i)
        {
            const auto p = k.tick (i);
            EXPECT_EQ (isLitTick (image.getPixelAt (p.x, p.y)), i < c.litTicks) << "tick " << i;
        }

        for (float angle : { startAngle, 2.0f * pi, endAngle })
        {
            const auto p = k.at (0.4f * k.r, angle);
            // Exact float equality is sound here because `angle` and `pointerAngle` are copies of
            // the same constants.
            EXPECT_EQ (isPointer (image.getPixelAt (p.x, p.y)), angle == c.pointerAngle) << "angle " << angle;
        }
    }
}

TEST_F (LookAndFeelDrawing, TickLightsWhenTheValueIsWithinAHundredthOfARadianBeforeIt)
{
    const KnobGeometry k;
    const auto span = endAngle - startAngle;
    const auto tick1 = k.tick (1);
    for (const auto& [shortBy, lit] : { std::pair { 0.005f, true }, std::pair { 0.02f, false } })
    {
        // This inverts angle = startAngle + position × span. A shortfall of 0.005 gives (pi/15 −
        // 0.005) / 1.6 pi ≈ 0.0407, just under 1/24 ≈ 0.0417.
        const auto position = (KnobGeometry::tickAngle (1) - shortBy - startAngle) / span;
        EXPECT_EQ (isLitTick (knob (200, 200, position).getPixelAt (tick1.x, tick1.y)), lit) << "short by " << shortBy;
    }
}

TEST_F (LookAndFeelDrawing, ValueArcRunsFromTheStartToThePointer)
{
    // The arc (radius R - 6) crosses 12 o'clock only when the value is past it.
    const KnobGeometry k;
    // Green is summed over five rows around the arc's top point on the centre column: top =
    // floor(100 − 64.98) = 35, so rows 33..37. The window absorbs antialiasing.
    auto arcGreenAtTop = [&] (float position)
    {
        const auto image = knob (200, 200, position);
        int sum = 0;
        const int top = (int) std::floor (k.cy - (k.r - 6.0f));
        for (int y = top - 2; y <= top + 2; ++y)
            sum += image.getPixelAt (100, y).getGreen();
        return sum;
    };
    // At position 0 the arc does not reach twelve o'clock, so this sum is the baseline of whatever
    // else is drawn there.
    const int atMin = arcGreenAtTop (0.0f);
    EXPECT_GT (arcGreenAtTop (1.0f), atMin + 20);
    // Position 0.45 puts the pointer at 1.92 pi, just before twelve o'clock, so the arc must end
    // short of the probed rows.
    EXPECT_NEAR (arcGreenAtTop (0.45f), atMin, 2) << "the arc stops at the pointer";
}

TEST_F (LookAndFeelDrawing, KnobSizeFollowsTheSmallerSide)
{
    // 100 x 120: R = 0.39 x 82, so the outer disc (R + 16) reaches up to
    // y = 60 - 47.98 and no higher.
    const auto image = knob (100, 120, 0.5f);
    // The centre is at y = 60 and the disc radius is 31.98 + 16 = 47.98. The disc therefore spans
    // y 12.02..107.98: row 14 is inside, while rows 9 and 110 stay transparent.
    EXPECT_EQ (image.getPixelAt (50, 14).getAlpha(), 255);
    EXPECT_EQ (image.getPixelAt (50, 9).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (50, 110).getAlpha(), 0);
}

TEST_F (LookAndFeelDrawing, TinyKnobStillDrawsItsDiscs)
{
    // An 18 x 18 area leaves R = 0: the inner disc (radius 4) sits inside the
    // outer one (radius 16), whose edge reaches the image border.
    const auto image = knob (18, 18, 0.5f);
    // Pixel (12, 9) is 3 px from the centre (9, 9), inside the inner disc of radius 4, so it shows
    // that disc's colour.
    EXPECT_TRUE (colourNear (image.getPixelAt (12, 9), juce::Colour (0xFF050C0D), 6));
    // Row 1 is 8 px above the centre, well within the outer disc, so it must be fully opaque.
    EXPECT_EQ (image.getPixelAt (9, 1).getAlpha(), 255);
}

// Switch 80 x 120: Wd 74, Hd 114, lamp (23.7, 18, 32.6, 7), slot height 68,
// lever 46 high, its top at 39.5 when on and 58.5 when off.
TEST_F (LookAndFeelDrawing, SwitchShowsLampLeverAndHoverVeilByState)
{
    struct Case
    {
        bool on, highlighted, down;
    };
    // These five combinations cover off, on, hover only, pressed, and pressed with hover, in both
    // lamp states.
    const Case cases[] = { { false, false, false },
                           { true, false, false },
                           { false, true, false },
                           { true, false, true },
                           { true, true, true } };
    const auto body = juce::Colour (0xFF020809);
    // Highlighted or pressed, the whole switch is expected under an 8 % white veil, so each
    // expected colour goes through `under`.
    const auto veiledBody = body.overlaidWith (juce::Colours::white.withAlpha (0.08f));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("on ") + (c.on ? "1" : "0") + " highlighted " + (c.highlighted ? "1" : "0")
                      + " down " + (c.down ? "1" : "0"));
        const auto image = toggle (80, 120, c.on, c.highlighted, c.down);
        const bool veiled = c.highlighted || c.down;
        auto under = [&] (juce::Colour colour)
        { return veiled ? colour.overlaidWith (juce::Colours::white.withAlpha (0.08f)) : colour; };

        // Pixel (40, 21) lies inside the lamp rectangle, which covers x 23.7..56.3 and y 18..25.
        // Pixel (21, 21) is 2.7 px left of it, where only the glow can reach.
        const auto lamp = image.getPixelAt (40, 21);
        if (c.on)
        {
            EXPECT_GT (lamp.getRed(), 220);
            EXPECT_GT (lamp.getGreen(), 160);
            EXPECT_LT (lamp.getBlue(), 140);
            // The glow spills just outside the lamp.
            EXPECT_GT (image.getPixelAt (21, 21).getRed(), under (body).getRed() + 25);
        }
        else
        {
            EXPECT_TRUE (colourNear (lamp, under (juce::Colour (0xFF0F1919))));
            EXPECT_TRUE (colourNear (image.getPixelAt (21, 21), under (body)));
        }

        const auto slot = under (juce::Colour (0xFF000506));
        // With the lever 46 px high, it spans y 39.5..85.5 when on (covering row 45) and y
        // 58.5..104.5 when off (covering row 95). The other probe row therefore sees bare slot.
        const auto upper = image.getPixelAt (40, 45);
        const auto lower = image.getPixelAt (40, 95);
        EXPECT_TRUE (colourNear (c.on ? lower : upper, slot)) << "the slot shows where the lever is not";
        EXPECT_GT ((c.on ? upper : lower).getRed(), slot.getRed() + 14) << "the lever";

        // Pixel (9, 60) is on the body beside the slot, where the only state effect is the veil.
        EXPECT_TRUE (colourNear (image.getPixelAt (9, 60), veiled ? veiledBody : body));
    }
}

TEST_F (LookAndFeelDrawing, TextButtonFaceAndHighlightByState)
{
    struct Case
    {
        bool highlighted, down;
        juce::uint32 face;
    };
    // Pressed wins over hover: both down cases expect the same face colour.
    const Case cases[] = { { false, false, 0xFF121F20 },
                           { true, false, 0xFF1F2F2F },
                           { false, true, 0xFF0C1617 },
                           { true, true, 0xFF0C1617 } };
    for (const auto& c : cases)
    {
        const auto image = textButton (100, 30, c.highlighted, c.down);
        EXPECT_TRUE (colourNear (image.getPixelAt (50, 16), juce::Colour (c.face)))
            << "highlighted " << c.highlighted << " down " << c.down;
        // The outer body near the left edge may vary with state, hence the wide tolerance of 20.
        EXPECT_TRUE (colourNear (image.getPixelAt (2, 16), juce::Colour (0xFF030A0B), 20)) << "outer body";
    }

    // Pressed, the top highlight line still shows whether the pointer is over it.
    const auto pressedOver = textButton (100, 30, true, true).getPixelAt (50, 5);
    // Row 5 crosses the top highlight line. Even while pressed, hovering must brighten it by more
    // than 3 in red.
    const auto pressedAway = textButton (100, 30, false, true).getPixelAt (50, 5);
    EXPECT_GT (pressedOver.getRed(), pressedAway.getRed() + 3);
}

TEST_F (LookAndFeelDrawing, TooltipHasADarkOutlinedBodyAndLightText)
{
    // 218 x 44 is the size given to a tip that wraps onto two lines.
    const auto image = tooltip ("Sub depth: how far the octave-down sine reaches", 218, 44);
    // Pixel (4, 22) is just inside the left edge, on the body, clear of both outline and text.
    EXPECT_TRUE (colourNear (image.getPixelAt (4, 22), juce::Colour (0xFF040F10)));
    // Row 1 lies on the outline along the top edge.
    const auto edge = image.getPixelAt (100, 1);
    EXPECT_GT (edge.getBlue(), 60) << "cyan outline";
    EXPECT_GT (edge.getBlue(), edge.getRed() + 30);

    // Only the interior, rows 5..38 and columns 9..208, is scanned, so the outline never counts as
    // text.
    int brightest = 0, brightRows = 0;
    for (int y = 5; y < 39; ++y)
    {
        int rowMax = 0;
        for (int x = 9; x < 209; ++x)
            rowMax = juce::jmax (rowMax, (int) image.getPixelAt (x, y).getGreen());
        brightest = juce::jmax (brightest, rowMax);
        brightRows += rowMax > 150 ? 1 : 0;
    }
    EXPECT_GT (brightest, 180);
    EXPECT_GT (brightRows, 14) << "a long tip wraps onto two lines";
}

// --- Tooltip placement --------------------------------------------------------

// A string whose single-line width, as the tooltip measures it, rounds up to
// exactly `pixels`.
std::optional<juce::String> tipMeasuring (int pixels)
{
    // The same 13.5 regular font the tooltip measures with, so the widths found here match its
    // wrapping.
    const juce::Font font = juce::FontOptions (13.5f).withStyle ("Regular");
    // Wide 'm', narrow 'l' and '.' are mixed so that the rounded widths step finely enough to hit
    // a given integer. If no mix does, the result is empty.
    for (int dots = 0; dots < 12; ++dots)
        for (int ells = 0; ells < 12; ++ells)
            for (int ems = 0; ems < 40; ++ems)
            {
                const auto text = juce::String::repeatedString ("m", ems) + juce::String::repeatedString ("l", ells)
                                  + juce::String::repeatedString (".", dots);
                // The width is rounded up, so a measured 199.2 counts as 200.
                const auto w = (int) std::ceil (vexolund::compat::getStringBounds (font, text).getWidth());
                if (w == pixels)
                    return text;
                // More 'm's only widen the string, so the search moves on to the next 'l' or '.'
                // count.
                if (w > pixels)
                    break;
            }
    return std::nullopt;
}

TEST (TooltipBounds, SizeAndPlacement)
{
    vexolund::VexoLookAndFeel laf;
    const auto exactly200 = tipMeasuring (200);
    const auto justOver200 = tipMeasuring (201);
    // Every case below dereferences these, so the test stops if the font cannot produce either
    // width.
    ASSERT_TRUE (exactly200.has_value());
    ASSERT_TRUE (justOver200.has_value());

    const juce::Rectangle<int> parent (0, 0, 1000, 800);
    struct Case
    {
        const char* what;
        juce::String tip;
        juce::Point<int> pointer;
        juce::Rectangle<int> parentArea;
        juce::Rectangle<int> expected;
    };
    // The expectations encode the rules. The box sits 12 px right and below the pointer and is at
    // least 112 wide. Its width is text plus 18 (200 px of text gives 218). Its height is 28 for
    // one line and 44 for two. It is shifted back inside the parent: 962 + 112 > 1000 moves x to
    // 888, and 802 + 44 > 800 moves y to 756. It is narrowed to a narrower parent and clamped to
    // an offset parent's origin.
    const Case cases[] = {
        { "empty tip", "", { 100, 100 }, parent, { 112, 112, 112, 28 } },
        { "short tip keeps the minimum width", "Mix", { 100, 100 }, parent, { 112, 112, 112, 28 } },
        { "200 px of text, one line", *exactly200, { 100, 100 }, parent, { 112, 112, 218, 28 } },
        { "just over 200 px, two lines", *justOver200, { 100, 100 }, parent, { 112, 112, 218, 44 } },
        { "near the right edge", "", { 950, 100 }, parent, { 888, 112, 112, 28 } },
        { "near the bottom edge", *justOver200, { 100, 790 }, parent, { 112, 756, 218, 44 } },
        { "parent narrower than the box", *exactly200, { 40, 100 }, { 0, 0, 150, 800 }, { 0, 112, 150, 28 } },
        { "parent offset from the origin", "", { 0, 0 }, { 50, 60, 400, 300 }, { 50, 60, 112, 28 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (laf.getTooltipBounds (c.tip, c.pointer, c.parentArea), c.expected) << c.what;
}

// --- Gallery --------------------------------------------------------------------

TEST_F (LookAndFeelDrawing, RendersEveryControlIntoTheGallery)
{
    // The gallery is opaque RGB, so the controls' transparent areas show the chassis behind them.
    auto gallery = juce::Image (juce::Image::RGB, 760, 420, true);
    {
        juce::Graphics g (gallery);
        // The chassis texture is tiled when it decodes; otherwise a flat colour fills the
        // background.
        if (const auto& chassis = vexolund::chassisTexture(); chassis.isValid())
            g.setTiledImageFill (chassis, 0, 0, 1.0f);
        else
            g.setColour (juce::Colour (0xFF1A3134));
        g.fillAll();

        auto place = [&] (const juce::Image& control, int x, int y) { g.drawImageAt (control, x, y); };
        place (knob (160, 160, 0.0f), 10, 10);
        place (knob (160, 160, 0.62f), 180, 10);
        place (knob (160, 160, 1.0f), 350, 10);
        place (knob (100, 100, 0.3f), 520, 10);
        place (knob (100, 100, 0.8f), 630, 10);
        place (toggle (80, 120, false, false, false), 20, 190);
        place (toggle (80, 120, true, false, false), 110, 190);
        place (toggle (80, 120, true, true, false), 200, 190);
        place (textButton (90, 30, false, false), 310, 190);
        place (textButton (90, 30, true, false), 410, 190);
        place (textButton (90, 30, false, true), 510, 190);
        place (tooltip ("Weight", 112, 28), 310, 240);
        place (tooltip ("Sub depth: how far the octave-down sine reaches into the room", 218, 44), 440, 240);
        // A 300-pixel knob scaled down to 120 shows how a large drawing holds up when shrunk.
        place (knob (300, 300, 0.0f).rescaled (120, 120), 620, 290);
    }

    const juce::File folder (VEXOLUND_TEST_OUTPUT_DIR);
    folder.createDirectory();
    const auto file = folder.getChildFile ("lookandfeel-gallery.png");
    // JUCE's `FileOutputStream` appends to an existing file, so the old picture is deleted first
    // to keep the PNG from being written after stale bytes.
    file.deleteFile();
    {
        // The inner scope closes the stream, so the file is complete before the comparison runs.
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (gallery, out));
    }

    // The comparison uses the in-memory gallery, not the file just written, and allows the shared
    // rendering tolerance.
    EXPECT_TRUE (vexotest::matchesReferencePicture (
        gallery, "tests/lookandfeel/reference/lookandfeel-gallery.png", vexotest::renderingTolerance));
}
} // namespace
