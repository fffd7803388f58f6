// The mass display's painting, probed on rendered images: the panel before
// any analysis, the added-bass path, the glow layers, the overlay's opacity,
// the collapsed plot at small sizes, and the curves and legend that the
// engine's own output draws at two sizes.

#include "MetersTestSupport.h"

#include "editor/VexolundImages.h"

#include <cmath>

namespace
{
using vexotest::isAmberish;
using vexotest::isCyanish;
using vexotest::isDark;

// Thin anti-aliased amber strokes never reach full amber; red well above
// blue tells them from the teal background, the overlay and the cyan curves.
bool isAmberTint (juce::Colour c) { return c.getRed() > 60 && c.getRed() > c.getBlue() + 40; }

bool isBrassish (juce::Colour c)
{
    return c.getRed() > 120 && c.getGreen() > 110 && c.getBlue() > 80 && c.getRed() > c.getBlue() + 20;
}

bool near (juce::Colour c, juce::uint32 argb, int tolerance)
{
    const juce::Colour e (argb);
    return std::abs (c.getRed() - e.getRed()) <= tolerance && std::abs (c.getGreen() - e.getGreen()) <= tolerance
           && std::abs (c.getBlue() - e.getBlue()) <= tolerance;
}

template <typename Predicate>
int countPixels (const juce::Image& image, juce::Rectangle<int> area, Predicate&& predicate)
{
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += predicate (image.getPixelAt (x, y)) ? 1 : 0;
    return count;
}

// Row of the given column where blue (or red) is strongest.
int brightestRow (const juce::Image& image, int x, bool red = false)
{
    int best = 0, bestValue = -1;
    for (int y = 0; y < image.getHeight(); ++y)
    {
        const auto c = image.getPixelAt (x, y);
        const int v = red ? c.getRed() : c.getBlue();
        if (v > bestValue)
        {
            bestValue = v;
            best = y;
        }
    }
    return best;
}

// The plot area at the default size of 960 x 302.
constexpr int plotLeft = 54, plotTop = 46, plotWidth = 852, plotBottom = 263;

class MassDisplayPaintTest : public vexotest::CaptureFixture
{
protected:
    juce::Image renderDisplay (int w = 960, int h = 302) { return vexotest::render (*display, w, h); }

    // Input bands that rise steadily across the range, so that the input curve
    // spans most of the plot's height.
    void seedRisingInput()
    {
        probe->scaleReference() = 0.002f;
        for (int b = 0; b < 64; ++b)
            probe->inputBands()[(size_t) b] = 0.01f * (float) b / 63.0f;
    }
};

TEST_F (MassDisplayPaintTest, BeforeTheFirstAnalysedTickShowsTheEmptyPanel)
{
    const auto image = renderDisplay();

    EXPECT_TRUE (near (image.getPixelAt (3, 150), 0xFF020809, 2)) << "frame";
    EXPECT_TRUE (near (image.getPixelAt (20, 290), 0xFF010A0B, 2)) << "inner area";

    // Grid: the 50 Hz line and the middle level line are lighter than their
    // surroundings.
    EXPECT_GT (image.getPixelAt (393, 130).getGreen(), image.getPixelAt (396, 130).getGreen() + 15);
    EXPECT_GT (image.getPixelAt (450, 154).getGreen(), image.getPixelAt (450, 157).getGreen() + 15);

    // The input line lies flat on the plot's bottom; there is no fill above it
    // and no added path anywhere in the plot.
    for (const int x : { 100, 450, 880 })
    {
        EXPECT_EQ (brightestRow (image, x), plotBottom) << x;
        EXPECT_TRUE (isDark (image.getPixelAt (x, plotBottom - 20))) << x;
    }
    EXPECT_EQ (countPixels (image, { plotLeft, plotTop, plotWidth, plotBottom - plotTop - 6 }, isAmberTint), 0);

    // Title, legend and labels.
    EXPECT_GT (countPixels (image, { 14, 12, 60, 16 }, isBrassish), 10);
    EXPECT_TRUE (isCyanish (image.getPixelAt (873, 16))) << "input legend bar";
    EXPECT_TRUE (isAmberish (image.getPixelAt (873, 28))) << "added legend bar";
    EXPECT_GT (countPixels (image, { 54, 275, 60, 16 }, isAmberish), 5) << "\"20 Hz\" in amber";
    EXPECT_GT (countPixels (image, { 8, 39, 35, 14 }, isAmberish), 5) << "\"100\" beside the top level line";
    EXPECT_EQ (countPixels (image, { 8, 39, 35, 14 }, isCyanish), 0);
}

TEST_F (MassDisplayPaintTest, AddedBandsAtTheScaleDrawOnePathAcrossTheWidth)
{
    probe->scaleReference() = 0.002f;
    probe->addedBands().fill (0.002f);
    const auto image = renderDisplay();

    // 0.92 (1 - exp (-1.24 * 0.38)) of the plot's height above its bottom.
    const float expectedY = (float) plotBottom - 0.3457f * 217.0f;
    for (const int x : { 60, 450, 860 })
    {
        const int row = brightestRow (image, x, true);
        EXPECT_NEAR ((float) row + 0.5f, expectedY, 1.0f) << x;
        EXPECT_GT (image.getPixelAt (x, row).getRed(), image.getPixelAt (x, row).getBlue() + 40) << x;
    }
    EXPECT_EQ (brightestRow (image, 450), plotBottom) << "the input line stays on the bottom";
}

TEST_F (MassDisplayPaintTest, AddedPathLeavesOutTheStretchesWithoutAddedBass)
{
    probe->scaleReference() = 0.002f;
    for (int b = 0; b < 32; ++b)
        probe->addedBands()[(size_t) b] = 0.002f;
    const auto image = renderDisplay();

    EXPECT_GT (countPixels (image, { 60, plotTop, 100, plotBottom - plotTop - 6 }, isAmberTint), 50);
    EXPECT_EQ (countPixels (image, { 600, plotTop, 300, plotBottom - plotTop - 6 }, isAmberTint), 0);
}

TEST_F (MassDisplayPaintTest, GlowHangsBelowTheInputCurveOnceAnalysed)
{
    auto tone = [] (long long i) { return vexotest::sine (50.0, 48000.0, (int) i, 0.5f); };
    feed (48000, tone, tone);
    ASSERT_TRUE (probe->inputGlow().isValid());

    const auto withGlow = renderDisplay();

    // Near the 50 Hz grid line the curve is high; just under its 8 px halo the
    // glow is much stronger than the faint fill alone.
    const int x = 396;
    const int curveRow = brightestRow (withGlow, x);
    ASSERT_LT (curveRow, plotBottom - 60);
    EXPECT_GT (withGlow.getPixelAt (x, curveRow + 12).getBlue(), 60);
}

TEST_F (MassDisplayPaintTest, OverlayOpacityFollowsTheBassLevel)
{
    // The picture is built into the program: a missing one is a fault, not
    // a reason to pass over the test.
    ASSERT_TRUE (vexolund::bassOverlay().isValid());

    auto overlayInk = [this] (float level)
    {
        probe->bassLevel() = level;
        const auto image = renderDisplay();
        long long sum = 0;
        for (int y = plotTop + 10; y < plotBottom - 10; ++y)
            for (int x = plotLeft + 20; x < plotLeft + plotWidth - 20; ++x)
                sum += image.getPixelAt (x, y).getGreen();
        return sum;
    };

    const auto faint = overlayInk (0.0f);
    const auto strong = overlayInk (1.0f);
    EXPECT_GT (strong, faint + faint / 10);
}

struct SmallCase
{
    int width, height;
    int curveX; // -1: the curve spans the width
    int curveTop; // -1: the curve spans the height
};

// H at most 85 leaves the plot no height: every point sits on its top, 39 +
// min (7, max (0, H - 78)). W at most 108 leaves it no width: every point
// sits at x = 54.
const SmallCase smallCases[] = {
    { 960, 85, -1, 46 },  { 960, 78, -1, 39 },  { 960, 60, -1, 39 },
    { 108, 302, 54, -1 }, { 100, 302, 54, -1 }, { 70, 200, 54, -1 },
};

TEST_F (MassDisplayPaintTest, SmallSizesCollapseThePlot)
{
    for (const auto& c : smallCases)
    {
        SCOPED_TRACE (juce::String (c.width) + "x" + juce::String (c.height));
        seedRisingInput();
        const auto image = renderDisplay (c.width, c.height);

        if (c.curveTop >= 0)
        {
            for (const int x : { 200, 700 })
                EXPECT_NEAR (brightestRow (image, x), c.curveTop, 1) << x;
        }
        else
        {
            // Row a third of the way up the would-be curve: its cyan sits on x = 54.
            const int row = (int) (c.height - 39 - 0.3f * (float) (c.height - 85));
            int bestX = 0, bestBlue = -1;
            for (int x = 0; x < c.width - 12; ++x)
                if (image.getPixelAt (x, row).getBlue() > bestBlue)
                {
                    bestBlue = image.getPixelAt (x, row).getBlue();
                    bestX = x;
                }
            EXPECT_NEAR (bestX, c.curveX, 1);
            EXPECT_GT (bestBlue, 150);
        }
    }
}

// Far below any size the editor gives it, the display keeps to its bounds,
// shows its inner area, and once the plot has no width and no height left
// (W at most 108, H at most 85), neither curves, glow nor overlay show: the
// display after a loud analysis looks like one that never analysed anything.
TEST_F (MassDisplayPaintTest, TinySizesKeepToTheirAreaAndShowNothingOfACollapsedPlot)
{
    auto tone = [] (long long i) { return vexotest::sine (50.0, 48000.0, (int) i, 0.5f); };
    feed (48000, tone, tone);
    ASSERT_TRUE (probe->inputGlow().isValid());
    ASSERT_TRUE (probe->addedGlow().isValid());
    vexolund::MassDisplay untouched (*processor);

    struct TinyCase
    {
        int w, h;
        bool plotShows;
        bool innerAtCentre;
    };
    const TinyCase cases[] = {
        { 1, 1, false, false },   { 14, 14, false, false }, { 30, 90, false, true },   { 100, 60, false, true },
        { 200, 20, false, true }, { 108, 85, false, true }, { 300, 200, true, false },
    };
    constexpr int margin = 80;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.w) + "x" + juce::String (c.h));
        const auto analysed = vexotest::renderWithMargin (*display, c.w, c.h, margin);
        const auto blank = vexotest::renderWithMargin (untouched, c.w, c.h, margin);
        const juce::Rectangle<int> bounds { margin, margin, c.w, c.h };

        EXPECT_EQ (vexotest::inkedPixelsOutside (analysed, bounds), 0);
        EXPECT_EQ (vexotest::inkedPixelsOutside (blank, bounds), 0);
        const auto centre = analysed.getPixelAt (margin + c.w / 2, margin + c.h / 2);
        EXPECT_GT (centre.getAlpha(), 200) << "the centre is painted";
        if (c.innerAtCentre)
            EXPECT_EQ (centre.getARGB(), 0xFF010A0Bu) << centre.toDisplayString (true);

        const int shown = vexotest::differingPixels (analysed, blank);
        if (c.plotShows)
            EXPECT_GT (shown, 100) << "the analysis shows";
        else
            EXPECT_EQ (shown, 0) << "the analysis shows in a collapsed plot";

        if (HasFailure())
        {
            vexotest::savePng (analysed, "mass-display-tiny-failure.png");
            return;
        }
    }
}

// What the processor captures of the engine on a bass line, at the editor's
// default size and a larger one: the plot keeps its margins in pixels, so the
// curves stretch with the size, while the legend scales.
TEST_F (MassDisplayPaintTest, TheEngineOnABassLineShowsItsPartialsAndTheAddedBass)
{
    // Three partials, the loudest at 82 Hz, as the editor would see them after
    // two seconds with the default settings.
    vexotest::ProcessorHarness harness (48000.0, 512);
    vexolund::MassDisplay live (*harness.processor);
    auto bassLine = [] (long long i, int)
    {
        return vexotest::sine (82.0, 48000.0, (int) i, 0.35f) + vexotest::sine (41.0, 48000.0, (int) i, 0.15f)
               + vexotest::sine (164.0, 48000.0, (int) i, 0.1f);
    };
    for (int tick = 0; tick < 60; ++tick)
    {
        harness.render (1600, bassLine);
        live.updateAnalysis();
    }

    for (const auto& [w, h] : { std::pair { 960, 302 }, std::pair { 1440, 453 } })
    {
        SCOPED_TRACE (juce::String (w) + "x" + juce::String (h));
        const auto image = vexotest::render (live, w, h);
        const int bottom = h - 39, height = h - 85;
        auto xOf = [w = w] (double hz) { return (int) (std::log10 (hz / 20.0) * (w - 108) + 54.0); };
        // The input curve's height, as a fraction of the plot's.
        auto heightAt = [&] (double hz) { return (float) (bottom - brightestRow (image, xOf (hz))) / (float) height; };
        auto amberAt = [&] (double hz) {
            return countPixels (image, { xOf (hz), plotTop, 1, bottom - plotTop - 6 }, isAmberTint);
        };

        // The input rises at each partial's frequency, most at the loudest, and
        // lies on the bottom between them.
        EXPECT_GT (heightAt (82.0), heightAt (41.0));
        EXPECT_GT (heightAt (41.0), heightAt (164.0));
        EXPECT_GT (heightAt (164.0), 0.08f);
        for (const double hz : { 30.0, 60.0 })
            EXPECT_LT (heightAt (hz), 0.02f) << hz << " Hz";

        // The added bass stands clearly above the two lower partials, and is
        // absent between them.
        for (const double hz : { 41.0, 82.0 })
        {
            EXPECT_GT (amberAt (hz), 0) << hz << " Hz";
            const int lift = brightestRow (image, xOf (hz)) - brightestRow (image, xOf (hz), true);
            EXPECT_GT ((float) lift / (float) height, 0.03f) << hz << " Hz";
        }
        for (const double hz : { 30.0, 60.0 })
            EXPECT_EQ (amberAt (hz), 0) << hz << " Hz";

        const float s = (float) w / 960.0f;
        const int legendX = (int) ((float) w - 87.0f * s);
        EXPECT_TRUE (isCyanish (image.getPixelAt (legendX, (int) (16.5f * s)))) << "input legend bar";
        EXPECT_TRUE (isAmberish (image.getPixelAt (legendX, (int) (28.5f * s)))) << "added legend bar";

        if (HasFailure())
            vexotest::savePng (image, "mass-display-" + juce::String (w) + "x" + juce::String (h) + ".png");
    }
}
} // namespace
