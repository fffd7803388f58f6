/*
 * Paints the panel face in paint: the background and chassis with its texture, speckle and screws,
 * then the header band, the title, the preset window, the vents and the brass separators.
 * paintOverChildren runs after the child controls have drawn, so its knob scale marks,
 * name-or-value labels and toggle captions lie on top of them. Both methods read the children's
 * current bounds, so the separators and labels follow wherever the layout has put the controls.
 * Lengths in design units become integers through scaled() when they build text boxes, and are
 * multiplied by s when they stay floats.
 */
#include "editor/JuceCompat.h"
#include "editor/VexolundAudioProcessorEditor.h"
#include "editor/VexolundImages.h"
#include "editor/VexolundPalette.h"

// The panel's own drawing. Designed at 1280 x 720: most lengths follow the
// design scale s = width / 1280, a few stay fixed pixels (the chassis frame,
// screws, vents and separators, which would look wrong thickened) and a few
// are fractions of the width or height (the header band, the title and the
// preset window, which must line up with the layout's own fractions).

namespace
{
// A dark 14-pixel disc with a lighter 12-pixel ring and one diagonal slot, all fixed sizes around
// the given centre.
void drawScrew (juce::Graphics& g, float centreX, float centreY)
{
    g.setColour (juce::Colour (0xFF050E0F));
    g.fillEllipse (centreX - 7.0f, centreY - 7.0f, 14.0f, 14.0f);
    g.setColour (juce::Colour (0xFF526966));
    g.drawEllipse (centreX - 6.0f, centreY - 6.0f, 12.0f, 12.0f, 1.0f);
    g.setColour (juce::Colour (0xFF081415));
    g.drawLine (centreX - 3.5f, centreY - 3.5f, centreX + 3.5f, centreY + 3.5f, 1.2f);
}

juce::Font plainFont (float height) { return juce::FontOptions (height); }
juce::Font boldFont (float height) { return juce::FontOptions (height).withStyle ("Bold"); }

// A rectangle of the design scale's rounded lengths, handed over as floats.
juce::Rectangle<float> box (int x, int y, int width, int height)
{
    return juce::Rectangle<int> (x, y, width, height).toFloat();
}

constexpr auto leftJustified = juce::Justification::left;
constexpr auto rightJustified = juce::Justification::right;
constexpr auto centred = juce::Justification::centred;
} // namespace

void VexolundAudioProcessorEditor::paint (juce::Graphics& g)
{
    const float width = (float) getWidth();
    const float height = (float) getHeight();
    // The design scale: at a width of 1920, s is 1.5, so the 10-unit subtitle font becomes 15
    // pixels high.
    const float s = width / 1280.0f;
    // r goes through the editor's scaled() and gives the integers that box() takes.
    const auto r = [this] (float length) { return scaled (length); };

    // Fills the whole area, including the 10-pixel margin around the chassis; jmax keeps the
    // chassis at zero size rather than negative when the component is under 20 pixels.
    g.fillAll (juce::Colour (0xFF020A0B));

    // Chassis: body gradient, texture, outline and a dark inner rim.
    const juce::Rectangle<float> chassis (
        10.0f, 10.0f, juce::jmax (0.0f, width - 20.0f), juce::jmax (0.0f, height - 20.0f));
    // The gradient runs straight down the chassis's centre line, from lighter at its top edge to
    // darker at its bottom.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF193839),
                                             chassis.getCentreX(),
                                             10.0f,
                                             juce::Colour (0xFF081C1E),
                                             chassis.getCentreX(),
                                             chassis.getBottom(),
                                             false));
    g.fillRoundedRectangle (chassis, 10.0f);

    const auto& texture = vexolund::chassisTexture();
    // A texture that failed to decode is null, so only the plain gradient is left.
    if (texture.isValid())
    {
        // The texture is tiled from the chassis corner at 28% opacity over the gradient and
        // clipped to the same rounded shape.
        g.setTiledImageFill (texture, 10, 10, 0.28f);
        g.fillRoundedRectangle (chassis, 10.0f);
    }

    g.setColour (juce::Colour (0xFF5D7E78));
    g.drawRoundedRectangle (chassis, 10.0f, 1.3f);
    g.setColour (juce::Colours::black.withAlpha (0.65f));
    // The rim is 4 pixels in, with a smaller 7-pixel corner so that its curve follows the outline.
    g.drawRoundedRectangle (chassis.reduced (4.0f), 7.0f, 3.0f);

    // Speckle: regenerated from a fixed seed on every paint rather than
    // stored, so it is identical on every paint and stretches with the panel.
    g.setColour (juce::Colours::white.withAlpha (0.035f));
    juce::Random speckle (0xBA55);
    for (int i = 0; i < 900; ++i)
    {
        // The points are spread over the chassis rectangle, not its rounded shape, so a grain can
        // land just outside a corner.
        const float x = 10.0f + speckle.nextFloat() * chassis.getWidth();
        const float y = 10.0f + speckle.nextFloat() * chassis.getHeight();
        g.fillRect (juce::Rectangle<float> (x, y, 1.0f, 1.0f));
    }

    // Each screw sits 17 pixels in from a chassis corner: 10 + 17 = 27 on the left and top, and
    // the right or bottom edge minus 17 on the others.
    drawScrew (g, 27.0f, 27.0f);
    drawScrew (g, chassis.getRight() - 17.0f, 27.0f);
    drawScrew (g, 27.0f, chassis.getBottom() - 17.0f);
    drawScrew (g, chassis.getRight() - 17.0f, chassis.getBottom() - 17.0f);

    // Header band.
    const float bandBottom = 0.17f * height;
    g.setColour (juce::Colours::black.withAlpha (0.34f));
    // The band starts at the chassis top, so its height is bandBottom less 10; at a height of 720
    // that is 122.4 - 10 = 112.4.
    g.fillRect (juce::Rectangle<float> (10.0f, 10.0f, chassis.getWidth(), bandBottom - 10.0f));
    g.setColour (juce::Colour (0xFF4B716C));
    g.drawLine (10.0f, bandBottom, chassis.getRight(), bandBottom, 1.0f);

    // Title with its drop shadow, highlight and subtitle.
    g.setFont (boldFont (0.048f * width));
    // The shadow is the same text 4 units right of and 6 units below the lit title, and it is
    // drawn first so it lies underneath. The font height is 0.048 of the width, about 61 pixels at
    // 1280.
    g.setColour (juce::Colour (0xFF030B0B).withAlpha (0.92f));
    g.drawText ("VEXOLUND", box (r (48), r (27), r (420), r (48)), leftJustified, true);
    // The title's gradient runs vertically from 22 to 70 design units, from cream at the top of
    // the letters to darker brass at their foot.
    g.setGradientFill (juce::ColourGradient (
        juce::Colour (0xFFF7EFD0), 0.0f, 22.0f * s, juce::Colour (0xFF9A8358), 0.0f, 70.0f * s, false));
    g.drawText ("VEXOLUND", box (r (44), r (21), r (420), r (48)), leftJustified, true);

    g.setColour (juce::Colours::white.withAlpha (0.34f));
    g.drawLine (47.0f * s, 24.0f * s, 312.0f * s, 24.0f * s, 0.65f * s);

    g.setColour (vexolund::palette::brass.withAlpha (0.98f));
    g.setFont (boldFont (10.0f * s));
    g.drawText ("B A S S   I M P A C T   E N G I N E", box (r (45), r (67), r (300), r (14)), leftJustified, true);
    g.setColour (vexolund::palette::brass.withAlpha (0.9f));
    g.drawLine (45.0f * s, 64.0f * s, 168.0f * s, 64.0f * s, 1.2f * s);

    // Preset window: a recessed frame, an amber glow and the display face
    // with faint scan lines.
    const juce::Rectangle<float> window (0.39f * width, 26.0f * s, 0.3f * width, 39.0f * s);
    // The recessed frame reaches 14 design units past the display on the left and right, and 12
    // above and below.
    const auto frame = window.expanded (14.0f * s, 12.0f * s);
    g.setColour (juce::Colour (0xFF030A0B));
    g.fillRoundedRectangle (frame, 8.0f * s);
    g.setColour (juce::Colour (0xFF324845));
    g.drawRoundedRectangle (frame, 8.0f * s, 2.0f * s);
    g.setColour (vexolund::palette::amber.withAlpha (0.2f));
    // The glow is 5 units wider than the face on each side, so only its rim shows once the face is
    // drawn over it.
    g.fillRoundedRectangle (window.expanded (5.0f * s), 5.0f * s);
    g.setColour (juce::Colour (0xFFFFB548));
    g.fillRoundedRectangle (window, 2.0f);
    g.setColour (juce::Colour (0xFF332310));
    g.drawRoundedRectangle (window, 2.0f, 2.0f);

    g.setColour (juce::Colours::black.withAlpha (0.12f));
    // The step is at least one pixel, so the loop always advances even when scaled(4) rounds to
    // zero at a tiny width.
    const int scanStep = juce::jmax (1, r (4));
    // The lines run every scanStep pixels, from the window's left edge truncated to a whole pixel
    // up to just before its right edge.
    const int scanEnd = (int) (window.getX() + window.getWidth());
    for (int x = (int) window.getX(); x < scanEnd; x += scanStep)
        g.drawLine ((float) x, window.getY(), (float) x, window.getY() + window.getHeight(), 0.5f * s);

    g.setColour (juce::Colour (0xFF2D1E0D));
    g.setFont (boldFont (15.0f * s));
    // A name too long for the face is shortened with an ellipsis instead of running over the
    // frame.
    g.drawText (presetDisplay(),
                juce::Rectangle<int> (juce::roundToInt (window.getX()),
                                      juce::roundToInt (window.getY()),
                                      juce::roundToInt (window.getWidth()),
                                      juce::roundToInt (window.getHeight())),
                centred,
                true);

    // Vents, top right.
    for (int i = 0; i < 5; ++i)
    {
        // Five fixed 4-pixel slots 9 pixels apart, starting at 94% of the width; at 1280 they span
        // 1203.2 to 1243.2.
        const juce::Rectangle<float> vent (0.94f * width + 9.0f * (float) i, 28.0f, 4.0f, 39.0f);
        g.setColour (juce::Colour (0xFF030C0D));
        g.fillRoundedRectangle (vent, 2.0f);
        g.setColour (juce::Colours::white.withAlpha (0.1f));
        g.drawRoundedRectangle (vent, 2.0f, 0.7f);
    }

    // Separators between the macro knobs and before the switches.
    g.setColour (vexolund::palette::brass.withAlpha (0.27f));
    // Each separator goes midway between one knob's right edge and the next knob's left edge, so
    // this array must follow the knobs' left-to-right order.
    const VexolundKnobSlider* macroKnobs[] = { &depthKnob, &weightKnob, &biteKnob, &movementKnob };
    for (int i = 0; i < 3; ++i)
    {
        const auto left = macroKnobs[i]->getBounds();
        const auto right = macroKnobs[i + 1]->getBounds();
        // For a knob ending at 300 and the next starting at 340, the line falls at x = 320.
        const float x = ((float) left.getRight() + (float) right.getX()) / 2.0f;
        g.drawLine (x, (float) left.getY() + 12.0f, x, height - 36.0f, 1.0f);
    }
    // The switch separator stands 28 pixels left of the first switch and starts 5 pixels above it.
    const float switchesX = (float) monoLowsButton.getX() - 28.0f;
    g.drawLine (switchesX, (float) monoLowsButton.getY() - 5.0f, switchesX, height - 36.0f, 1.0f);
}

void VexolundAudioProcessorEditor::paintOverChildren (juce::Graphics& g)
{
    const float s = (float) getWidth() / 1280.0f;
    const auto r = [this] (float length) { return scaled (length); };
    const auto brass = vexolund::palette::brass;
    const auto valueColour = vexolund::palette::label.brighter (0.16f);

    g.setColour (brass);

    // The scale marks are drawn even for the knob under precise entry; only its label is skipped
    // further down.
    for (auto* knob : { &depthKnob, &weightKnob, &biteKnob, &movementKnob })
    {
        // The font is set again on every pass because the label below switches to the bold 12-unit
        // font.
        g.setFont (plainFont (9.0f * s));
        // Each scale end sits 7 design units above the knob's bottom edge, with "0" at the left
        // and "100" right-aligned at the right.
        const int markY = knob->getBottom() - r (7);
        g.drawText ("0", box (knob->getX() + r (8), markY, r (22), r (14)), leftJustified, true);
        g.drawText ("100", box (knob->getRight() - r (38), markY, r (30), r (14)), rightJustified, true);

        // The entry field lies where the label would be.
        if (knob == preciseEntryKnob)
            continue;

        // When shouldShowKnobValue holds, the formatted value replaces the name. The colour goes
        // back to brass afterwards so the next knob's scale marks stay brass.
        const bool shown = shouldShowKnobValue (*knob);
        g.setColour (shown ? valueColour : brass);
        g.setFont (boldFont (12.0f * s));
        g.drawText (shown ? formatKnobValue (*knob) : knob->getName(), labelBoundsFor (*knob).toFloat(), centred, true);
        g.setColour (brass);
    }

    g.setFont (boldFont (11.0f * s));
    // Mix and output get no scale marks, only a name or value in the 11-unit font.
    for (auto* knob : { &mixKnob, &outputKnob })
    {
        if (knob == preciseEntryKnob)
            continue;

        const bool shown = shouldShowKnobValue (*knob);
        g.setColour (shown ? valueColour : brass);
        g.drawText (shown ? formatKnobValue (*knob) : knob->getName(), labelBoundsFor (*knob).toFloat(), centred, true);
        g.setColour (brass);
    }

    g.setFont (boldFont (9.0f * s));
    g.setColour (brass);
    // Each caption sits 19 units above its toggle in a box 10 units wider on each side, so text
    // wider than the button is not cut off.
    for (auto* toggle : { &monoLowsButton, &followButton, &driveButton, &killTrenchButton })
        g.drawText (toggle->getButtonText(),
                    box (toggle->getX() - r (10), toggle->getY() - r (19), toggle->getWidth() + r (20), r (14)),
                    centred,
                    true);
}
