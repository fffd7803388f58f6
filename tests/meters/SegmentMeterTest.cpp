// The segment meter, probed on rendered images: which segments light at
// which levels and in which colour, where the peak lines sit, that each
// meter reads only its own published values, and the shading of its body,
// bezel and segments.

#include "MetersTestSupport.h"

#include <cmath>
#include <vector>

namespace
{
using vexotest::isAmberish;
using vexotest::isCyanish;
using vexotest::isDark;

bool isPeakRed (juce::Colour c) { return c.getRed() > 200 && c.getGreen() < 140 && c.getBlue() < 110; }
int brightness (juce::Colour c) { return c.getRed() + c.getGreen() + c.getBlue(); }

bool isBrassish (juce::Colour c)
{
    return c.getRed() > 120 && c.getGreen() > 110 && c.getBlue() > 80 && c.getRed() > c.getBlue() + 20;
}

// Where the meter puts its columns and segments for a given size.
struct MeterGeometry
{
    explicit MeterGeometry (float w, float h)
        : mx (w - 0.27f * w - 0.28f * w), my (0.14f * h), mw (0.28f * w), mh (0.7f * h), colW ((mw - 3.0f) / 2.0f)
    {
    }

    float bottom() const { return my + mh; }
    float segmentTop (int k) const { return bottom() - (float) (k + 1) * mh / 18.0f; }
    float segmentHeight() const { return mh / 18.0f - 1.8f; }
    int columnCentre (int ch) const { return (int) ((ch == 0 ? mx : mx + mw - colW) + colW / 2.0f); }
    int segmentCentre (int k) const { return (int) (segmentTop (k) + segmentHeight() / 2.0f); }

    // The highest and lowest pixel rows wholly inside segment k and clear of
    // its 0.75 px outline, and the row in the middle of the 1.8 px gap below it.
    int segmentTopRow (int k) const { return (int) std::ceil (segmentTop (k) + 0.75f); }
    int segmentBottomRow (int k) const { return (int) std::floor (segmentTop (k) + segmentHeight() - 0.75f) - 1; }
    int gapRowBelow (int k) const { return (int) (segmentTop (k) + segmentHeight() + 0.9f); }

    float mx, my, mw, mh, colW;
};

class SegmentMeterTest : public ::testing::Test
{
protected:
    void setInput (float left, float right, float peakLeft = -100.0f, float peakRight = -100.0f)
    {
        auto& p = *harness.processor;
        p.inputRmsDb[0] = left;
        p.inputRmsDb[1] = right;
        p.inputPeakDb[0] = peakLeft;
        p.inputPeakDb[1] = peakRight;
    }

    juce::Image renderInput (int w = 106, int h = 302) { return vexotest::render (inputMeter, w, h); }

    vexotest::ProcessorHarness harness;
    vexolund::SegmentMeter inputMeter { *harness.processor, true };
    vexolund::SegmentMeter outputMeter { *harness.processor, false };
    const MeterGeometry geometry { 106.0f, 302.0f };
};

struct LevelCase
{
    float levelDb;
    int litSegments;
};

// -60 dB is the bottom threshold itself; -7 dB stops just above -7.06; -3.5
// reaches -3.53, the lowest amber segment; anything from 0 dB lights all.
const LevelCase levelCases[] = {
    { -100.0f, 0 }, { -60.0f, 1 }, { -7.0f, 16 }, { -3.5f, 17 }, { 0.0f, 18 }, { 6.0f, 18 }
};

TEST_F (SegmentMeterTest, SegmentsLightFromTheBottomWithCyanBelowAndAmberAboveMinusSixDb)
{
    for (const auto& c : levelCases)
    {
        for (int ch = 0; ch < 2; ++ch)
        {
            SCOPED_TRACE (juce::String (c.levelDb) + " dB on channel " + juce::String (ch));
            setInput (ch == 0 ? c.levelDb : -100.0f, ch == 1 ? c.levelDb : -100.0f);
            const auto image = renderInput();

            for (int k = 0; k < 18; ++k)
            {
                SCOPED_TRACE ("segment " + juce::String (k));
                const auto lit = image.getPixelAt (geometry.columnCentre (ch), geometry.segmentCentre (k));
                const auto other = image.getPixelAt (geometry.columnCentre (1 - ch), geometry.segmentCentre (k));

                if (k >= c.litSegments)
                    EXPECT_TRUE (isDark (lit)) << lit.toDisplayString (true);
                else if (k >= 16)
                    EXPECT_TRUE (isAmberish (lit)) << lit.toDisplayString (true);
                else
                    EXPECT_TRUE (isCyanish (lit)) << lit.toDisplayString (true);

                EXPECT_TRUE (isDark (other)) << "the silent channel lit: " << other.toDisplayString (true);
            }
        }
    }
}

TEST_F (SegmentMeterTest, PeakLinesSitOnTheMeterAreaEdgesWhenOutOfRange)
{
    const int top = (int) geometry.my;
    const int bottom = (int) geometry.bottom();

    struct PeakCase
    {
        float peakDb;
        int onRow, offRow;
    };

    for (const auto& c : { PeakCase { 6.0f, top, bottom }, PeakCase { -80.0f, bottom, top } })
    {
        SCOPED_TRACE (juce::String (c.peakDb) + " dB peak");
        setInput (-100.0f, -100.0f, c.peakDb, c.peakDb);
        const auto image = renderInput();

        for (int ch = 0; ch < 2; ++ch)
        {
            EXPECT_TRUE (isPeakRed (image.getPixelAt (geometry.columnCentre (ch), c.onRow)));
            EXPECT_FALSE (isPeakRed (image.getPixelAt (geometry.columnCentre (ch), c.offRow)));
        }
    }
}

TEST_F (SegmentMeterTest, PeakLinesFollowTheirOwnChannel)
{
    // A peak about halfway up whose 1.2 px line covers one pixel row fully.
    const int halfway = (int) (geometry.bottom() - 0.5f * geometry.mh);
    const float peak = (geometry.bottom() - ((float) halfway + 0.5f)) / geometry.mh * 60.0f - 60.0f;
    setInput (-100.0f, -100.0f, peak, -100.0f);
    const auto image = renderInput();

    EXPECT_TRUE (isPeakRed (image.getPixelAt (geometry.columnCentre (0), halfway)));
    EXPECT_FALSE (isPeakRed (image.getPixelAt (geometry.columnCentre (1), halfway)));
    EXPECT_TRUE (isPeakRed (image.getPixelAt (geometry.columnCentre (1), (int) geometry.bottom())));
}

TEST_F (SegmentMeterTest, EachMeterReadsOnlyItsOwnValues)
{
    auto& p = *harness.processor;
    setInput (0.0f, 0.0f, 0.0f, 0.0f);
    p.outputRmsDb[0] = -100.0f;
    p.outputRmsDb[1] = -100.0f;

    const auto input = vexotest::render (inputMeter, 106, 302);
    const auto output = vexotest::render (outputMeter, 106, 302);

    for (int ch = 0; ch < 2; ++ch)
        for (int k = 0; k < 18; ++k)
        {
            EXPECT_FALSE (isDark (input.getPixelAt (geometry.columnCentre (ch), geometry.segmentCentre (k))));
            EXPECT_TRUE (isDark (output.getPixelAt (geometry.columnCentre (ch), geometry.segmentCentre (k))));
        }
}

// Columns of the title strip that hold any of the brass lettering.
int titleInkColumns (const juce::Image& image, int titleHeight)
{
    int columns = 0;
    for (int x = 0; x < image.getWidth(); ++x)
        for (int y = 0; y < titleHeight; ++y)
            if (isBrassish (image.getPixelAt (x, y)))
            {
                ++columns;
                break;
            }
    return columns;
}

TEST_F (SegmentMeterTest, TitleNamesTheMeterAndIsLongerForOutput)
{
    const int inputInk = titleInkColumns (vexotest::render (inputMeter, 106, 302), 26);
    const int outputInk = titleInkColumns (vexotest::render (outputMeter, 106, 302), 26);

    EXPECT_GT (inputInk, 15);
    EXPECT_GT (outputInk, inputInk + 5) << "\"OUTPUT\" has one letter more than \"INPUT\"";
}

TEST_F (SegmentMeterTest, ScaleLabelsStandBesideTheirLevelsButNotAtMinusSixty)
{
    const auto image = renderInput();

    auto hasInkAround = [&] (float db)
    {
        const int y = (int) (geometry.bottom() + (db + 60.0f) * (geometry.my - geometry.bottom()) / 60.0f);
        for (int yy = y - 6; yy < y + 6; ++yy)
            for (int x = 2; x < (int) geometry.mx - 2; ++x)
                if (isBrassish (image.getPixelAt (x, yy)))
                    return true;
        return false;
    };

    for (const float db : { 0.0f, -6.0f, -12.0f, -24.0f, -36.0f, -48.0f })
        EXPECT_TRUE (hasInkAround (db)) << db << " dB";

    EXPECT_FALSE (hasInkAround (-60.0f));
}

TEST_F (SegmentMeterTest, NameplateKeepsItsPixelSizeAtEverySize)
{
    for (const auto& [w, h] : { std::pair { 106, 302 }, std::pair { 159, 453 } })
    {
        SCOPED_TRACE (juce::String (w) + "x" + juce::String (h));
        const MeterGeometry g ((float) w, (float) h);
        const auto image = renderInput (w, h);
        const int x = (int) (g.mx + g.mw / 2.0f);

        const auto plate = image.getPixelAt (x, h - 13);
        EXPECT_NEAR (plate.getRed(), 0x48, 6);
        EXPECT_NEAR (plate.getGreen(), 0x45, 6);
        EXPECT_NEAR (plate.getBlue(), 0x33, 6);
        EXPECT_NE (image.getPixelAt (x, h - 20), plate) << "the plate is only 7 px high";
    }
}

// Far below any size the editor gives it, the meter still keeps to its
// bounds, shows its body, and once a segment's height has gone (below 46.3 px,
// where 1/18 of the meter area no longer covers the gap between segments) it
// shows no level at all: neither a segment nor its glow.
TEST_F (SegmentMeterTest, TinyBoundsKeepToTheirAreaAndShowNoCollapsedSegments)
{
    struct TinyCase
    {
        int w, h;
        bool segmentsShow;
        juce::Point<int> body; // a pixel of bare body, or (-1, -1)
    };
    const TinyCase cases[] = {
        { 1, 1, false, { -1, -1 } },  { 3, 40, false, { -1, -1 } },   { 10, 5, false, { -1, -1 } },
        { 40, 30, false, { 3, 15 } }, { 106, 46, false, { 10, 23 } }, { 106, 47, true, { 10, 23 } },
        { 30, 120, true, { 3, 60 } },
    };
    constexpr int margin = 40;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.w) + "x" + juce::String (c.h));
        setInput (-100.0f, -100.0f, -20.0f, -20.0f);
        const auto silent = vexotest::renderWithMargin (inputMeter, c.w, c.h, margin);
        setInput (6.0f, 6.0f, -20.0f, -20.0f);
        const auto loud = vexotest::renderWithMargin (inputMeter, c.w, c.h, margin);
        const juce::Rectangle<int> bounds { margin, margin, c.w, c.h };

        EXPECT_EQ (vexotest::inkedPixelsOutside (silent, bounds), 0);
        EXPECT_EQ (vexotest::inkedPixelsOutside (loud, bounds), 0);
        EXPECT_GT (loud.getPixelAt (margin + c.w / 2, margin + c.h / 2).getAlpha(), 200) << "the centre is painted";
        if (c.body.x >= 0)
            EXPECT_EQ (loud.getPixelAt (margin + c.body.x, margin + c.body.y).getARGB(), 0xFF040C0Du)
                << loud.getPixelAt (margin + c.body.x, margin + c.body.y).toDisplayString (true);

        const int lit = vexotest::differingPixels (silent, loud);
        if (c.segmentsShow)
            EXPECT_GT (lit, 20) << "the level shows";
        else
            EXPECT_EQ (lit, 0) << "the level shows in a collapsed meter";

        if (HasFailure())
        {
            vexotest::savePng (loud, "segment-meter-tiny-failure.png");
            return;
        }
    }
}

TEST_F (SegmentMeterTest, BodyBezelAndSegmentsCarryTheirShading)
{
    // The left column lit up to -12 dB (14 cyan segments, unlit ones above);
    // the right one lit to the top, where its two highest segments are amber.
    setInput (-12.0f, 0.0f);
    const int litSegments[2] = { 14, 18 };
    const auto image = renderInput();

    for (const int x : { 10, 95 })
        EXPECT_EQ (image.getPixelAt (x, 150).getARGB(), 0xFF040C0Du)
            << "body at x = " << x << ": " << image.getPixelAt (x, 150).toDisplayString (true);

    // The bezel's gradient runs from a lighter top to a darker bottom.
    const int bezelX = (int) geometry.mx - 2;
    const auto bezelTop = image.getPixelAt (bezelX, (int) geometry.my + 3);
    const auto bezelBottom = image.getPixelAt (bezelX, (int) geometry.bottom() - 3);
    EXPECT_GT (brightness (bezelTop), brightness (bezelBottom) + 40)
        << bezelTop.toDisplayString (true) << " over " << bezelBottom.toDisplayString (true);

    for (int ch = 0; ch < 2; ++ch)
        for (int k = 0; k < 18; ++k)
        {
            SCOPED_TRACE ("channel " + juce::String (ch) + ", segment " + juce::String (k));
            const int x = geometry.columnCentre (ch);
            const auto top = image.getPixelAt (x, geometry.segmentTopRow (k));
            const auto foot = image.getPixelAt (x, geometry.segmentBottomRow (k));

            // Each segment, lit or not, is lighter at its top than at its foot.
            EXPECT_GT (brightness (top), brightness (foot) + 10)
                << top.toDisplayString (true) << " over " << foot.toDisplayString (true);

            // A dark gap parts it from the segment beneath when both are alike
            // (a lit segment's glow reaches into the gap above it).
            const bool lit = k < litSegments[ch], beneathLit = k - 1 < litSegments[ch];
            if (k > 0 && lit == beneathLit)
            {
                const auto centre = image.getPixelAt (x, geometry.segmentCentre (k));
                const auto gap = image.getPixelAt (x, geometry.gapRowBelow (k));
                EXPECT_LT (2 * brightness (gap), brightness (centre))
                    << gap.toDisplayString (true) << " under a segment of " << centre.toDisplayString (true);
            }
        }

    if (HasFailure())
        vexotest::savePng (image, "segment-meter-input-106x302.png");
}
} // namespace
