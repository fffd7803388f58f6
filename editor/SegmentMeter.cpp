// Stereo segment meter: draws the processor's published RMS and peak levels.

#include "editor/SegmentMeter.h"

#include "editor/JuceCompat.h"
#include "editor/VexolundPalette.h"
#include "processor/VexolundAudioProcessor.h"

#include <algorithm>

namespace vexolund
{
namespace
{
    constexpr int numSegments = 18;
    constexpr float columnGap = 3.0f;
    constexpr float segmentGap = 1.8f;

    // Grows a rectangle by dx on the left and right and dy at the top and bottom;
    // at tiny sizes the result never gets a negative extent.
    juce::Rectangle<float> expanded (juce::Rectangle<float> r, float dx, float dy) noexcept
    {
        return { r.getX() - dx,
                 r.getY() - dy,
                 std::max (0.0f, r.getWidth() + 2.0f * dx),
                 std::max (0.0f, r.getHeight() + 2.0f * dy) };
    }

    void fillVertical (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour top, juce::Colour bottom)
    {
        g.setGradientFill (
            juce::ColourGradient (top, r.getCentreX(), r.getY(), bottom, r.getCentreX(), r.getBottom(), false));
        g.fillRect (r);
    }
} // namespace

SegmentMeter::SegmentMeter (VexolundAudioProcessor& processorToShow, bool isInputMeter)
    : processor (processorToShow), isInput (isInputMeter)
{
}

SegmentMeter::~SegmentMeter() = default;

void SegmentMeter::paint (juce::Graphics& g)
{
    // The audio thread may publish a new block at any moment: take each value
    // once so that one paint never shows two levels for the same channel.
    const auto& levels = isInput ? processor.inputRmsDb : processor.outputRmsDb;
    const auto& peaks = isInput ? processor.inputPeakDb : processor.outputPeakDb;
    const float level[2] = { levels[0], levels[1] };
    const float peak[2] = { peaks[0], peaks[1] };

    // The frame's stroke and, at small sizes, the bezel reach past the
    // bounds; the meter keeps to its own area rather than rely on the parent.
    g.reduceClipRegion (getLocalBounds());

    const auto W = (float) getWidth();
    const auto H = (float) getHeight();
    const float s = W / 106.0f;

    // Body.
    g.setColour (juce::Colour (0xFF040C0D));
    g.fillRoundedRectangle (0.0f, 0.0f, W, H, 6.0f);
    g.setColour (juce::Colour (0xFF304643));
    g.drawRoundedRectangle (0.0f, 0.0f, W, H, 6.0f, 1.0f);

    // Meter area with its bezel.
    const float mw = 0.28f * W;
    const float mh = 0.7f * H;
    const float my = 0.14f * H;
    const float mx = W - 0.27f * W - 0.28f * W;
    const juce::Rectangle<float> m { mx, my, mw, mh };
    const float mBottom = m.getBottom();

    const auto bezel = expanded (m, 4.0f, 5.0f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF152324),
                                             bezel.getCentreX(),
                                             bezel.getY(),
                                             juce::Colour (0xFF010708),
                                             bezel.getCentreX(),
                                             bezel.getBottom(),
                                             false));
    g.fillRoundedRectangle (bezel, 2.5f);
    g.setColour (juce::Colour (0xFF304441));
    g.drawRoundedRectangle (bezel, 2.5f, 0.9f);
    g.setColour (juce::Colours::black.withAlpha (0.72f));
    g.fillRoundedRectangle (m, 1.0f);

    // Segments, bottom to top, left channel before right.
    const float colW = (mw - columnGap) / 2.0f;
    const float segH = std::max (0.0f, mh / (float) numSegments - segmentGap);
    const float columnX[2] = { mx, mx + mw - colW };
    const float step = 60.0f / 17.0f;
    const juce::Colour unlit (0xFF0D1D20);

    for (int k = 0; k < numSegments; ++k)
    {
        const float threshold = (float) k * step - 60.0f;
        const auto litColour = threshold > -6.0f ? palette::amber : palette::cyan;

        for (int ch = 0; ch < 2; ++ch)
        {
            const juce::Rectangle<float> r {
                columnX[ch], mBottom - (float) (k + 1) * mh / (float) numSegments, std::max (0.0f, colW), segH
            };

            // Squeezed to nothing, a segment shows nothing: its glow alone
            // would smear the level over the whole meter area.
            if (r.isEmpty())
                continue;

            if (level[ch] >= threshold)
            {
                g.setColour (litColour.withAlpha ((juce::uint8) 0x26));
                g.fillRect (expanded (r, 1.2f, 0.8f));
                fillVertical (g, r, litColour.brighter (0.16f), litColour.darker (0.23f));
            }
            else
            {
                fillVertical (g, r, unlit.brighter (0.04f), unlit.darker (0.18f));
            }

            g.setColour (juce::Colour (0xAD000000));
            g.drawRect (r, 0.75f);
        }
    }

    // Peak lines.
    g.setColour (juce::Colour (0xFFFF563D));
    for (int ch = 0; ch < 2; ++ch)
    {
        const float v = juce::jlimit (0.0f, 60.0f, peak[ch] + 60.0f);
        const float y = mBottom - v / 60.0f * mh;
        const float x0 = ch == 0 ? mx : mx + colW + columnGap;
        const float x1 = ch == 0 ? mx + colW : mx + 2.0f * colW + columnGap;
        g.drawLine (x0, y, x1, y, 1.2f);
    }

    // Blank nameplate under the meter.
    const float pw = 0.72f * mw;
    const float px = mx + 0.5f * mw - 0.36f * mw;
    g.setColour (juce::Colour (0xFF03090A));
    g.fillRoundedRectangle (px - 2.0f, H - 18.0f, std::max (0.0f, pw + 4.0f), 11.0f, 1.5f);
    g.setColour (juce::Colour (0xFF484533));
    g.fillRoundedRectangle (px, H - 16.0f, pw, 7.0f, 1.0f);
    g.setColour (juce::Colours::black.withAlpha (0.7f));
    g.drawRoundedRectangle (px, H - 16.0f, pw, 7.0f, 1.0f, 0.8f);

    // Title.
    g.setColour (palette::brass);
    g.setFont (juce::FontOptions (11.0f * s).withStyle ("Bold"));
    g.drawText (isInput ? "INPUT" : "OUTPUT",
                juce::Rectangle<int> (0, 0, getWidth(), std::min (getHeight(), juce::roundToInt (26.0f * s))),
                juce::Justification::centred,
                true);

    // dB scale beside the columns, in the title's colour.
    g.setFont (juce::FontOptions (9.0f * s));
    for (const int d : { 0, -6, -12, -24, -36, -48 })
    {
        const float y = mBottom + (float) (d + 60) * (my - mBottom) / 60.0f;
        const int yi = (int) y;
        g.drawText (
            juce::String (d), juce::Rectangle<int> (2, yi - 6, (int) mx - 4, 12), juce::Justification::right, true);
    }
}
} // namespace vexolund
