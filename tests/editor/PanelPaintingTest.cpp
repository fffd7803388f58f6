// The panel's own drawing, probed in rendered pixels at both resize limits
// and the first size.

#include "EditorTestSupport.h"

#include "editor/VexolundPalette.h"
#include "processor/VexolundParameters.h"

namespace
{
using namespace vexotest;

const juce::Colour presetFace { 0xFFFFB548 };
const juce::Colour screwBody { 0xFF050E0F };
const juce::Colour screwSlot { 0xFF081415 };

float luminance (const juce::Image& image, int x0, int y, int width)
{
    float sum = 0.0f;
    for (int x = x0; x < x0 + width; ++x)
        sum += image.getPixelAt (x, y).getPerceivedBrightness();
    return sum / (float) width;
}

bool sameColour (juce::Colour a, juce::Colour b, int tolerance = 1)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance && a.getAlpha() == b.getAlpha();
}

int differingPixels (const juce::Image& a, const juce::Image& b)
{
    int count = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            count += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
    return count;
}

// The pixels that the editor's paintOverChildren alone draws.
class OverlayTest : public EditorFixture
{
protected:
    juce::Image overlay()
    {
        juce::Image image (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
        juce::Graphics g (image);
        editor->paintOverChildren (g);
        return image;
    }

    static int inkIn (const juce::Image& image, juce::Rectangle<int> area)
    {
        int count = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                count += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
        return count;
    }

    // The highest blue of the fully covered text pixels: the value colour
    // (label brightened, blue 0xE4) stands well above brass (blue 0xA3).
    static int strongestBlue (const juce::Image& image, juce::Rectangle<int> area)
    {
        int blue = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (const auto c = image.getPixelAt (x, y); c.getAlpha() == 255)
                    blue = std::max (blue, (int) c.getBlue());
        return blue;
    }

    juce::Rectangle<int> labelOf (const char* member) { return Access::labelBounds (*editor, knob (member)); }
};

using PanelPaintingTest = EditorFixture;

TEST_F (PanelPaintingTest, FixedAndScaledElementsAtEverySize)
{
    for (const auto size : editorSizes())
    {
        SCOPED_TRACE (sizeName (size));
        editor->setSize (size.x, size.y);
        const auto image = render();
        const float w = (float) size.x, h = (float) size.y, s = w / 1280.0f;

        // Header band: the chassis at about two thirds of its brightness
        // above the line, compared with the chassis just below it.
        const int probeX = (int) (0.9f * w);
        const float band = luminance (image, probeX, (int) (0.15f * h), 24);
        const float below = luminance (image, probeX, (int) (0.19f * h), 24);
        EXPECT_GT (band / below, 0.55f);
        EXPECT_LT (band / below, 0.78f);

        // Its 1 px line at 0.17 H, fixed thickness at every size.
        const int lineRow = (int) (0.17f * h);
        EXPECT_GT (image.getPixelAt (probeX, lineRow).getGreen(), 85);
        EXPECT_LT (image.getPixelAt (probeX, lineRow - 2).getGreen(), 70);
        EXPECT_LT (image.getPixelAt (probeX, lineRow + 3).getGreen(), 70);

        // Screws 17 px inside each chassis corner, fixed size: the body
        // beside the slot and the lighter slot through the centre. The top
        // two lie under the header band's shade.
        const juce::Point<int> screws[] = {
            { 27, 27 }, { size.x - 27, 27 }, { 27, size.y - 27 }, { size.x - 27, size.y - 27 }
        };
        for (const auto centre : screws)
        {
            SCOPED_TRACE ("screw at " + centre.toString());
            const auto body =
                centre.y < lineRow ? screwBody.overlaidWith (juce::Colours::black.withAlpha (0.34f)) : screwBody;
            EXPECT_TRUE (sameColour (image.getPixelAt (centre.x + 2, centre.y - 3), body));
            EXPECT_TRUE (sameColour (image.getPixelAt (centre.x + 3, centre.y - 4), body));
            EXPECT_GT (image.getPixelAt (centre.x, centre.y).getGreen(), body.getGreen() + 2);
        }

        // Preset window face, with scan lines every r(4) pixels (3, 4, 6)
        // from (int) of its left edge, clear between them.
        const int step = juce::roundToInt (4.0f * s);
        const int faceLeft = (int) (0.39f * w);
        const int probeY = (int) (26.0f * s + 4.0f * s);
        for (int k = 2; k < 8; ++k)
        {
            const int lineX = faceLeft + k * step;
            SCOPED_TRACE ("scan line at " + juce::String (lineX));
            EXPECT_LT (image.getPixelAt (lineX, probeY).getGreen(), presetFace.getGreen() - 2);
            EXPECT_TRUE (sameColour (image.getPixelAt (lineX + 1, probeY), presetFace));
        }
    }
}

TEST_F (PanelPaintingTest, SpeckleIsTheSameOnEveryPaint)
{
    for (const auto size : editorSizes())
    {
        SCOPED_TRACE (sizeName (size));
        editor->setSize (size.x, size.y);
        const auto first = render();
        const auto second = render();
        EXPECT_EQ (differingPixels (first, second), 0);

        // A partial repaint of bare chassis, between the display and the
        // knob row, draws the same dots as a full one. The outermost pixels
        // of the part can differ by rounding at the clip's edge.
        const int top = child ("massDisplay").getBottom() + 1;
        const auto area =
            juce::Rectangle<int> (30, top, child ("monoLowsButton").getX() - 80, child ("depthKnob").getY() - 1 - top);
        const auto part = editor->createComponentSnapshot (area, true, 1.0f);
        const auto inner = juce::Rectangle<int> (1, 1, area.getWidth() - 2, area.getHeight() - 2);
        EXPECT_EQ (differingPixels (part.getClippedImage (inner), first.getClippedImage (inner + area.getPosition())),
                   0);
    }
}

TEST_F (OverlayTest, KnobInPreciseEntryKeepsItsMarksAndLosesItsLabel)
{
    auto& depth = knob ("depthKnob");
    const auto marksArea = juce::Rectangle<int> (depth.getX(), depth.getBottom() - 7, depth.getWidth(), 14);

    const auto before = overlay();
    ASSERT_GT (inkIn (before, labelOf ("depthKnob")), 0);
    ASSERT_GT (inkIn (before, marksArea), 0);

    depth.onDoubleClick (depth);
    const auto during = overlay();
    EXPECT_EQ (inkIn (during, labelOf ("depthKnob")), 0);
    EXPECT_EQ (inkIn (during, marksArea), inkIn (before, marksArea));
    EXPECT_GT (inkIn (during, labelOf ("weightKnob")), 0);
    EXPECT_GT (inkIn (during, labelOf ("outputKnob")), 0);

    auto& output = knob ("outputKnob");
    output.onDoubleClick (output);
    EXPECT_EQ (inkIn (overlay(), labelOf ("outputKnob")), 0);
}

TEST_F (OverlayTest, OnlyTheKnobShowingItsValueIsBrightened)
{
    const char* const knobs[] = { "depthKnob", "weightKnob", "biteKnob", "movementKnob", "mixKnob", "outputKnob" };
    const int brassBlue = vexolund::palette::brass.getBlue();

    for (const char* flashing : knobs)
    {
        SCOPED_TRACE (flashing);
        auto& k = knob (flashing);
        k.onInteractionChanged (k, true);
        const auto image = overlay();

        for (const char* other : knobs)
        {
            const int blue = strongestBlue (image, labelOf (other));
            if (other == flashing)
                EXPECT_GT (blue, brassBlue + 40) << other;
            else
                EXPECT_LE (blue, brassBlue + 2) << other;
        }

        // Switch captions stay brass.
        EXPECT_LE (strongestBlue (image, { 0, 300, editor->getWidth(), 180 }), brassBlue + 2);
    }
}
} // namespace
