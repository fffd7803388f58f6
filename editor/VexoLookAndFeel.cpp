/*
 * Draws the panel's text-button backgrounds, toggle switches, rotary knobs and tooltips by
 * overriding LookAndFeel_V4 hooks, with every shape placed at fixed pixel offsets from the
 * component's top-left corner. The constructor sets the colour IDs the base class reads for button
 * and slider text, so those parts keep the base drawing but take the palette colours. Each draw
 * method keeps no state between calls. Sizes smaller than the fixed insets are clamped to zero
 * through max0 rather than giving negative rectangles. getTooltipBounds and drawTooltip share one
 * font helper and one pair of 9 px side margins, so the measured box fits the drawn text.
 */
#include "editor/VexoLookAndFeel.h"

#include "editor/JuceCompat.h"
#include "editor/VexolundImages.h"
#include "editor/VexolundPalette.h"

#include <cmath>

namespace vexolund
{
namespace
{
    // Insets are subtracted from the component's size; a component smaller than
    // the inset simply draws an empty rectangle.
    float max0 (float v) { return juce::jmax (0.0f, v); }

    // The point at angle a (clockwise from 12 o'clock) and radius r about c.
    juce::Point<float> pointOnCircle (float cx, float cy, float r, float a)
    {
        // sin for x and minus cos for y put angle 0 at the top and make angles grow clockwise,
        // because screen y points down; e.g. a = pi/2 and r = 10 give (cx + 10, cy).
        return { cx + r * std::sin (a), cy - r * std::cos (a) };
    }

    // Used both for measuring in getTooltipBounds and for drawing in drawTooltip, so the width
    // laid out is the width of the text drawn.
    juce::Font tooltipFont() { return juce::FontOptions (13.5f).withStyle ("Regular"); }
} // namespace

// Sets the base-class colours for button text, switch text and slider text boxes; the text box
// outline and background are fully transparent, so only the text shows.
VexoLookAndFeel::VexoLookAndFeel()
{
    setColour (juce::TextButton::buttonColourId, juce::Colour (0xFF1D3135));
    setColour (juce::TextButton::textColourOffId, palette::label);
    setColour (juce::ToggleButton::textColourId, palette::label);
    setColour (juce::Slider::textBoxTextColourId, palette::label);
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    setColour (juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack);
}

VexoLookAndFeel::~VexoLookAndFeel() = default;

// Draws a dark bezel inset 1 px, then a face inset 4 px whose shade depends on the pressed and
// hover state, a faint highlight line near its top and a black outline over its edge. The colour
// argument is not read.
void VexoLookAndFeel::drawButtonBackground (juce::Graphics& g,
                                            juce::Button& button,
                                            const juce::Colour&,
                                            bool shouldDrawButtonAsHighlighted,
                                            bool shouldDrawButtonAsDown)
{
    const auto w = (float) button.getWidth();
    const auto h = (float) button.getHeight();

    // The 1 px inset keeps the 1.2 px stroke inside the component; e.g. a 56 x 36 button gets a 54
    // x 34 bezel.
    const juce::Rectangle<float> outer (1.0f, 1.0f, max0 (w - 2.0f), max0 (h - 2.0f));
    g.setColour (juce::Colour (0xFF030A0B));
    g.fillRoundedRectangle (outer, 4.0f);
    g.setColour (juce::Colour (0xFF3C514D));
    g.drawRoundedRectangle (outer, 4.0f, 1.2f);

    // A pressed face is the darkest; the highlight line still tells whether the
    // pointer is over it.
    juce::Colour face;
    float highlightAlpha;
    // Pressed is tested first, so a held button under the pointer gets the pressed face but the
    // brighter 0.12 highlight.
    if (shouldDrawButtonAsDown)
    {
        face = juce::Colour (0xFF0C1617);
        highlightAlpha = shouldDrawButtonAsHighlighted ? 0.12f : 0.06f;
    }
    else if (shouldDrawButtonAsHighlighted)
    {
        face = juce::Colour (0xFF1F2F2F);
        highlightAlpha = 0.12f;
    }
    else
    {
        face = juce::Colour (0xFF121F20);
        highlightAlpha = 0.06f;
    }

    // Leaves a 3 px band of bezel visible between the outer and inner shapes; a 56 x 36 button
    // gets a 48 x 28 face.
    const juce::Rectangle<float> inner (4.0f, 4.0f, max0 (w - 8.0f), max0 (h - 8.0f));
    g.setColour (face);
    g.fillRoundedRectangle (inner, 2.5f);

    g.setColour (juce::Colours::white.withAlpha (highlightAlpha));
    // The highlight runs 1 px below the face top, from x = 6 to 2 px short of the face's right
    // edge, e.g. to x = 50 on a 56 px button.
    g.drawLine (6.0f, 5.0f, inner.getRight() - 2.0f, 5.0f, 1.0f);

    // Drawn last so the outline covers the face edge and the ends of the highlight.
    g.setColour (juce::Colours::black.withAlpha (0.75f));
    g.drawRoundedRectangle (inner, 2.5f, 1.0f);
}

// Draws a vertical switch: a shadowed rounded body, a lamp that glows amber when on, and a slot
// whose lever sits at the top when on and near the bottom when off. Widths scale with the body
// width, while the lamp and slot use fixed y positions.
void VexoLookAndFeel::drawToggleButton (juce::Graphics& g,
                                        juce::ToggleButton& button,
                                        bool shouldDrawButtonAsHighlighted,
                                        bool shouldDrawButtonAsDown)
{
    // Body inset 3 px on every side; e.g. a 55 x 126 switch gives wd = 49 and hd = 120.
    const auto wd = max0 ((float) button.getWidth() - 6.0f);
    const auto hd = max0 ((float) button.getHeight() - 6.0f);
    const juce::Rectangle<float> body (3.0f, 3.0f, wd, hd);
    const bool on = button.getToggleState();

    g.setColour (juce::Colours::black.withAlpha (0.42f));
    // The shadow is the body shape shifted 1.4 px down and drawn first, so only its lower edge
    // shows below the body.
    g.fillRoundedRectangle ({ 3.0f, 4.4f, wd, hd }, 7.0f);

    g.setColour (juce::Colour (0xFF020809));
    g.fillRoundedRectangle (body, 7.0f);
    g.setColour (juce::Colour (0xFF435752));
    g.drawRoundedRectangle (body, 7.0f, 1.1f);

    g.setColour (juce::Colours::black.withAlpha (0.82f));
    // A dark inner ring 2.2 px inside the body edge, with a smaller corner radius.
    g.drawRoundedRectangle ({ 5.2f, 5.2f, max0 (wd - 4.4f), max0 (hd - 4.4f) }, 5.3f, 1.1f);

    // Indicator lamp.
    const auto cx = 3.0f + 0.5f * wd;
    // The lamp spans the middle 44% of the body width, 7 px tall at y = 18; with wd = 49 it is
    // about 21.6 px wide, centred on cx = 27.5.
    const juce::Rectangle<float> lamp (cx - 0.22f * wd, 18.0f, 0.44f * wd, 7.0f);

    if (on)
    {
        g.setColour (palette::amber.withAlpha (0.2f));
        // The glow extends 4 px past the lamp on the left and right and 3 px above and below it (y
        // 15 to 28).
        g.fillRoundedRectangle ({ lamp.getX() - 4.0f, 15.0f, max0 (lamp.getWidth() + 8.0f), 13.0f }, 3.0f);

        // Vertical gradient from a light colour at the lamp top (y 18) to a darker amber at its
        // bottom (y 25).
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xFFFFE07B),
                                                 lamp.getCentreX(),
                                                 18.0f,
                                                 palette::amber.darker (0.1f),
                                                 lamp.getCentreX(),
                                                 25.0f,
                                                 false));
        g.fillRoundedRectangle (lamp, 1.4f);
    }
    else
    {
        g.setColour (juce::Colour (0xFF0F1919));
        g.fillRoundedRectangle (lamp, 1.4f);
    }

    g.setColour (juce::Colour (0xFF6D5226));
    // The rim is drawn in both states, over the lit or unlit fill.
    g.drawRoundedRectangle (lamp, 1.4f, 0.8f);

    // Slot and lever. A switch too short for its slot gets a negative slot
    // height; the clamps below turn that into an empty slot and lever.
    const auto sh = hd - 46.0f;
    // The lever track is 60% of the body width, centred on the lamp's centre line.
    const auto sx = cx - 0.3f * wd;
    const auto sw = 0.6f * wd;

    // The slot starts at y = 36 and is 2 px larger than the track on each side; e.g. hd = 120
    // gives sh = 74 and a slot from y 36 to 114.
    const juce::Rectangle<float> slot (sx - 2.0f, 36.0f, max0 (sw + 4.0f), max0 (sh + 4.0f));
    g.setColour (juce::Colour (0xFF000506));
    g.fillRoundedRectangle (slot, 3.5f);
    g.setColour (juce::Colour (0xFF263331));
    g.drawRoundedRectangle (slot, 3.5f, 0.9f);

    // The lever is 72% of the track tall. On, its top is at 39.5; off, it is at 0.28 sh + 39.5.
    // With sh = 74 that is 60.2, putting its bottom at 110.5, 3.5 px above the slot bottom.
    const auto leverTop = on ? 39.5f : (sh + 38.0f) - 0.72f * sh + 1.5f;
    // The lever is inset 2 px from the track on each side.
    const juce::Rectangle<float> lever (sx + 2.0f, leverTop, max0 (sw - 4.0f), max0 (0.72f * sh - 3.0f));

    // Lighter at the lever top, darker at its bottom.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF384140),
                                             lever.getCentreX(),
                                             lever.getY(),
                                             juce::Colour (0xFF131B1B),
                                             lever.getCentreX(),
                                             lever.getBottom(),
                                             false));
    g.fillRoundedRectangle (lever, 2.2f);
    g.setColour (juce::Colour (0xFF606C65).withAlpha (0.62f));
    g.drawRoundedRectangle (lever, 2.2f, 0.8f);

    g.setColour (juce::Colours::black.withAlpha (0.46f));
    g.drawLine (lever.getX() + 2.0f, lever.getBottom() - 2.0f, lever.getRight() - 2.0f, lever.getBottom() - 2.0f, 1.0f);

    // Hover or press adds an 8% white wash over the whole body rather than changing any one part.
    if (shouldDrawButtonAsHighlighted || shouldDrawButtonAsDown)
    {
        g.setColour (juce::Colours::white.withAlpha (0.08f));
        g.fillRoundedRectangle (body, 6.0f);
    }
}

// Draws a knob as a dark bezel with a 25-tick scale, a recessed ring, an optional face texture, a
// faint value arc and a pointer. All of it is sized from r, 39% of the smaller side of the area
// left after a 9 px margin. The slider argument is not read.
void VexoLookAndFeel::drawRotarySlider (juce::Graphics& g,
                                        int x,
                                        int y,
                                        int width,
                                        int height,
                                        float sliderPosProportional,
                                        float rotaryStartAngle,
                                        float rotaryEndAngle,
                                        juce::Slider&)
{
    const juce::Rectangle<float> area (
        (float) x + 9.0f, (float) y + 9.0f, max0 ((float) width - 18.0f), max0 ((float) height - 18.0f));
    const auto cx = area.getCentreX();
    const auto cy = area.getCentreY();
    // E.g. a 182 x 182 knob leaves a 164 px area and r = 63.96, so the bezel at r + 16 reaches
    // 79.96 px from the centre, inside the 82 px half-side.
    const auto r = 0.39f * juce::jmin (area.getWidth(), area.getHeight());
    // Linear between the start and end angles; e.g. start 1.2 pi, end 2.8 pi and position 0.5 give
    // 2 pi, straight up.
    const auto valueAngle = rotaryStartAngle + sliderPosProportional * (rotaryEndAngle - rotaryStartAngle);

    g.setColour (juce::Colour (0xFF050D0E));
    g.fillEllipse (cx - r - 16.0f, cy - r - 16.0f, 2.0f * r + 32.0f, 2.0f * r + 32.0f);

    g.setColour (juce::Colour (0xFF314846));
    g.drawEllipse (cx - r - 15.0f, cy - r - 15.0f, 2.0f * r + 30.0f, 2.0f * r + 30.0f, 1.0f);

    // Tick ring: every fourth tick is long. The small tolerance keeps a tick lit
    // when the value sits on it but rounding put the angle a hair short.
    constexpr int numTicks = 25;
    // Ticks run inward from the bezel rim line at r + 15, 7 px long for long ticks and 4 px for
    // short ones.
    const auto tickOuter = r + 15.0f;
    for (int i = 0; i < numTicks; ++i)
    {
        // Both ends are included, so 25 ticks leave 24 gaps; with a 288-degree sweep the ticks are
        // 12 degrees apart, and the long ones fall every 48 degrees.
        const auto t = rotaryStartAngle + (float) i * (rotaryEndAngle - rotaryStartAngle) / (float) (numTicks - 1);
        const auto length = i % 4 == 0 ? 7.0f : 4.0f;
        const bool lit = t <= valueAngle + 0.01f;

        // Lit ticks are cyan and 2.5 px thick; unlit ones are a dim colour at 0.75 px.
        g.setColour (lit ? palette::cyan.withAlpha ((juce::uint8) 0xF0) : juce::Colour (0x616E7F7A));
        g.drawLine (
            juce::Line<float> (pointOnCircle (cx, cy, tickOuter - length, t), pointOnCircle (cx, cy, tickOuter, t)),
            lit ? 2.5f : 0.75f);
    }

    g.setColour (juce::Colour (0xFF050C0D));
    g.fillEllipse (cx - r - 4.0f, cy - r - 4.0f, max0 (2.0f * r + 8.0f), max0 (2.0f * r + 8.0f));

    g.setColour (juce::Colour (0xFF68756E));
    g.drawEllipse (cx - r - 1.5f, cy - r - 1.5f, max0 (2.0f * r + 3.0f), max0 (2.0f * r + 3.0f), 1.2f);

    // The texture is stretched over a square 2 px larger than r on each side; without a valid
    // image the recess fill shows instead.
    if (const auto& face = knobFaceTexture(); face.isValid())
        g.drawImage (face,
                     { cx - r - 2.0f, cy - r - 2.0f, max0 (2.0f * r + 4.0f), max0 (2.0f * r + 4.0f) },
                     juce::RectanglePlacement::stretchToFit,
                     false);

    // The arc is drawn only when its radius r - 6 is positive. addCentredArc measures angles
    // clockwise from 12 o'clock, like pointOnCircle, so the arc ends under the pointer.
    if (r - 6.0f > 0.0f)
    {
        juce::Path arc;
        arc.addCentredArc (cx, cy, r - 6.0f, r - 6.0f, 0.0f, rotaryStartAngle, valueAngle, true);
        g.setColour (palette::cyan.withAlpha (0.17f));
        g.strokePath (arc, juce::PathStrokeType (1.1f));
    }

    juce::Path pointer;
    // Built around the origin pointing up: 2.5 px wide, from 0.68 r to 0.12 r above the centre,
    // e.g. from 43.5 to 7.7 px for r = 64. Rotating by valueAngle and then moving it to the centre
    // turns it clockwise, matching the ticks.
    pointer.addRoundedRectangle (-1.25f, -0.68f * r, 2.5f, 0.56f * r, 1.25f, 1.25f, true, true, true, true);
    g.setColour (juce::Colour (0xFFE9E5CF));
    g.fillPath (pointer, juce::AffineTransform::rotation (valueAngle).translated (cx, cy));
}

juce::Rectangle<int> VexoLookAndFeel::getTooltipBounds (const juce::String& tipText,
                                                        juce::Point<int> screenPos,
                                                        juce::Rectangle<int> parentArea)
{
    // One line up to 200 px of text; anything wider wraps onto a second line in
    // a box of the full width.
    const int oneLineWidth = (int) std::ceil (compat::getStringBounds (tooltipFont(), tipText).getWidth()) + 18;
    // The 18 px added to the measured width matches the 9 px side margins drawTooltip leaves. Text
    // measuring 150 px gives 168, a single-line box 168 x 28; text measuring 260 px gives 278,
    // which is limited to 218 and gets 44 px for two lines.
    const int w = juce::jlimit (112, 218, oneLineWidth);
    const int h = oneLineWidth > 218 ? 44 : 28;

    // Placed 12 px right of and below the pointer, then moved, and shrunk if needed, to fit inside
    // parentArea.
    return juce::Rectangle<int> (screenPos.x + 12, screenPos.y + 12, w, h).constrainedWithin (parentArea);
}

// Draws a shadow offset 2 px down, a dark body with a cyan rim, and the text in the shared tooltip
// font.
void VexoLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    const auto wt = max0 ((float) width - 2.0f);
    const auto ht = max0 ((float) height - 2.0f);

    g.setColour (juce::Colours::black.withAlpha (0.48f));
    g.fillRoundedRectangle ({ 1.0f, 3.0f, wt, ht }, 4.0f);

    const juce::Rectangle<float> body (1.0f, 1.0f, wt, ht);
    g.setColour (juce::Colour (0xFF040F10));
    g.fillRoundedRectangle (body, 4.0f);
    g.setColour (palette::cyan.withAlpha (0.48f));
    g.drawRoundedRectangle (body, 4.0f, 0.9f);

    g.setColour (palette::label.brighter (0.08f));
    g.setFont (tooltipFont());
    // The text box is inset 9 px left and right and 5 px top and bottom. drawFittedText may use up
    // to two lines and squeezes or truncates text that still does not fit.
    g.drawFittedText (text,
                      juce::Rectangle<int> (9, 5, juce::jmax (0, width - 18), juce::jmax (0, height - 10)),
                      juce::Justification::centredLeft,
                      2);
}
} // namespace vexolund
