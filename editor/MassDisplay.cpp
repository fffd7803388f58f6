// The "MASS" panel: analysis of the captured input and added bass, and the
// painting of the spectrum from it.

#include "editor/MassDisplay.h"

#include "editor/JuceCompat.h"
#include "editor/VexolundImages.h"
#include "editor/VexolundPalette.h"
#include "processor/VexolundAudioProcessor.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vexolund
{
namespace
{
    // 16383, valid as a mask only because fftSize is a power of two: (16383 + 1) & 16383 wraps to
    // 0.
    constexpr int historyMask = MassDisplay::fftSize - 1;
    // Floor for the scale reference, so that bandHeight and the bass level never divide by zero or
    // by a negative reference.
    constexpr float minimumScale = 0.0001f;

    // One pass every 1/30 s of audio, but never more often than every 256
    // samples, so that a tick at a tiny or broken rate cannot run away.
    int hopForRate (double sampleRate) noexcept
    {
        // At 48000 Hz this gives 1600 samples per pass; at 44100 Hz, 1470.
        const double hop = std::round (sampleRate / 30.0);
        // Written as a negated comparison, so a NaN rate also falls back to 256.
        if (! (hop >= 256.0))
            return 256;
        // Clamped before the cast so that an enormous rate cannot overflow the int.
        return (int) std::min (hop, (double) std::numeric_limits<std::int32_t>::max());
    }

    // The array has a fixed 64 elements, so max_element never returns end().
    float maximumOf (const std::array<float, (size_t) MassDisplay::numBands>& bands) noexcept
    {
        return *std::max_element (bands.begin(), bands.end());
    }

    // Takes k samples from a capture ring into a block; k is never more than the
    // ring has ready, so the two runs cover exactly k samples.
    void takeFromRing (juce::AbstractFifo& fifo, const VexolundCaptureStorage& storage, float* block, int k) noexcept
    {
        // prepareToRead splits the read into two runs when it wraps the ring; otherwise size2 is
        // 0. The caller must still call finishedRead.
        int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
        fifo.prepareToRead (k, start1, size1, start2, size2);
        std::copy_n (storage.begin() + start1, size1, block);
        std::copy_n (storage.begin() + start2, size2, block + size1);
    }
} // namespace

// The denominator 16383 is fftSize - 1, so j = 0 and j = 16383 both land on a zero of the cosine
// term.
MassDisplay::MassDisplay (VexolundAudioProcessor& processorToShow) : processor (processorToShow)
{
    // Symmetric Hann window: both ends are exactly 0.
    for (int j = 0; j < fftSize; ++j)
        analysisWindow[(size_t) j] = 0.5f - 0.5f * cosf ((float) j * 6.2831855f / 16383.0f);
}

MassDisplay::~MassDisplay() = default;

float MassDisplay::bandHeight (float value) const noexcept
{
    // Example: a value equal to the reference gives 0.92 * (1 - e^-1.24) ≈ 0.654, and louder
    // values saturate towards 0.92. A value of zero, a negative value or a NaN gives 0.
    const float n = std::max (scaleReference, minimumScale);
    return value / n > 0.0f ? 0.92f * (1.0f - expf (-1.24f * value / n)) : 0.0f;
}

float MassDisplay::bandValueAt (const Bands& bands, float t) const noexcept
{
    // Maps t from 0..1 onto the band index 0..63 and interpolates linearly. For example, t = 0.5
    // gives p = 31.5, halfway between bands 31 and 32, and t = 1 gives band 63 exactly.
    const float p = 63.0f * t;
    const int i0 = juce::jlimit (0, numBands - 1, (int) p);
    const int i1 = std::min (i0 + 1, numBands - 1);
    return bands[(size_t) i0] + (bands[(size_t) i1] - bands[(size_t) i0]) * (p - (float) i0);
}

void MassDisplay::updateAnalysis()
{
    auto& inputFifo = processor.inputFifo;
    auto& outputFifo = processor.outputFifo;

    // Both rings always give up the same number of samples so that the input
    // and output histories stay sample-aligned.
    const int n = std::min (inputFifo.getNumReady(), outputFifo.getNumReady());
    if (n < 1)
        return;

    // At most 4096 samples, the size of the blocks; the rest stay in the rings for the next tick.
    const int k = std::min (n, maxSamplesPerTick);
    takeFromRing (inputFifo, processor.inputCapture, inputBlock.data(), k);
    takeFromRing (outputFifo, processor.outputCapture, outputBlock.data(), k);
    // Both rings are released only after both copies, each by the same k.
    inputFifo.finishedRead (k);
    outputFifo.finishedRead (k);

    // Read on every tick, so a change of sample rate takes effect at once.
    const int hop = hopForRate (processor.getSampleRate());
    bool analysed = false;

    for (int i = 0; i < k; ++i)
    {
        inputHistory[(size_t) writePosition] = inputBlock[(size_t) i];
        // The added history is the output minus the input: only what the processing put on top.
        addedHistory[(size_t) writePosition] = outputBlock[(size_t) i] - inputBlock[(size_t) i];
        writePosition = (writePosition + 1) & historyMask;

        // The counter persists across ticks. At 48 kHz (hop 1600), a 4096-sample tick runs two
        // passes, at samples 1599 and 3199, and leaves the counter at 896. Each pass smooths the
        // bands once more.
        if (++samplesSinceAnalysis >= hop)
        {
            samplesSinceAnalysis = 0;
            analyseSpectrum (inputHistory, inputBands);
            analyseSpectrum (addedHistory, addedBands);
            analysed = true;
        }
    }

    // When no pass completed, the scale, the bass level and the glow all stay as they were. They
    // advance once per analysed tick, not once per call.
    if (! analysed)
        return;

    // Auto-ranging: rise quickly towards a louder spectrum, fall slowly.
    float peak = std::max (maximumOf (inputBands), maximumOf (addedBands)) / 0.68f;
    // Dividing by 0.68 aims for the loudest band at 0.68 of the reference. The negated test also
    // turns a NaN into the floor.
    if (! (peak > minimumScale))
        peak = minimumScale;
    // Example: a reference of 0.002 with a peak of 0.012 rises by 0.32 × 0.01 to 0.0052. A peak of
    // 0.001 lowers it only by 0.1 × 0.001.
    scaleReference += (peak - scaleReference) * (peak > scaleReference ? 0.32f : 0.1f);

    const float n2 = std::max (scaleReference, minimumScale);
    // The added bass relative to the scale, boosted by 1.6: an added maximum of 0.3 × n2 gives
    // 0.48.
    const float target = juce::jlimit (0.0f, 1.0f, maximumOf (addedBands) / n2 * 1.6f);
    // Rises at 0.24 and falls at 0.075 per analysed tick; paint uses bassLevel to set the
    // overlay's opacity.
    bassLevel += (target - bassLevel) * (target > bassLevel ? 0.24f : 0.075f);

    // The glow layers decay only here, so their trails last a number of analysed ticks rather than
    // a number of frames.
    renderGlowLayers();
}

void MassDisplay::analyseSpectrum (const History& history, Bands& bands) noexcept
{
    // Oldest sample first: writePosition already points past the newest one.
    for (int j = 0; j < fftSize; ++j)
    {
        // Masking the index wraps reads around the ring, so j = 0 reads the slot at writePosition,
        // the oldest sample.
        fftData[(size_t) j] = history[(size_t) ((writePosition + j) & historyMask)] * analysisWindow[(size_t) j];
        // The transform works in place on a buffer of 2 × fftSize; the upper half must start at
        // zero on every pass.
        fftData[(size_t) (fftSize + j)] = 0.0f;
    }

    // Afterwards fftData[i] holds the magnitude of bin i, at i × rate / 16384 Hz.
    fft.performFrequencyOnlyForwardTransform (fftData.data(), false);

    const double rate = processor.getSampleRate();
    // An unset or invalid rate of 1 or less is replaced by 1, so the division below stays finite.
    const float sr = rate > 1.0 ? (float) rate : 1.0f;

    for (int b = 0; b < numBands; ++b)
    {
        // Band b lies at 20 × 10^(b/63) Hz, from 20 Hz at b = 0 to 200 Hz at b = 63, here as a
        // fractional bin. At 48 kHz, 20 Hz is bin 6.83 and 200 Hz is bin 68.27.
        const float pos = powf (10.0f, (float) b / 63.0f) * 20.0f * 16384.0f / sr;

        float m;
        // Positions are clamped to bins 1..8190. The DC bin is never read, and i + 1 below never
        // passes bin 8191.
        if (pos < 1.0f)
            m = fftData[1];
        else if (pos > 8190.0f)
            m = fftData[8190];
        else
        {
            const auto i = (int) std::floor (pos);
            // Linear interpolation between the two neighbouring bins.
            m = fftData[(size_t) i] + (pos - (float) i) * (fftData[(size_t) i + 1] - fftData[(size_t) i]);
        }

        // A NaN fails the comparison and reads as silence.
        const float scaled = m / 4096.0f;
        const float v = scaled > 0.0f ? scaled : 0.0f;
        auto& band = bands[(size_t) b];
        // Each pass moves a band 54 % of the way to the new value: a band at 0.2 with a new value
        // of 0.6 becomes 0.416.
        band += (v - band) * 0.54f;
    }
}

void MassDisplay::renderGlowLayers()
{
    // Created once and cleared to transparent. Their alpha is kept from tick to tick because it
    // carries the trail.
    if (! inputGlow.isValid())
        inputGlow = juce::Image (juce::Image::ARGB, glowWidth, glowHeight, true, juce::NativeImageType());
    if (! addedGlow.isValid())
        addedGlow = juce::Image (juce::Image::ARGB, glowWidth, glowHeight, true, juce::NativeImageType());

    // What a column needs depends only on x: worked out once per column.
    std::array<float, (size_t) glowWidth> inputHeight {}, combinedHeight {}, weight {};

    for (int x = 0; x < glowWidth; ++x)
    {
        // 175 is glowWidth - 1, so xn spans 0..1 like paint's t, and the glow lines up with the
        // curves.
        const float xn = (float) x / 175.0f;
        const float a = bandValueAt (inputBands, xn);
        const float d = bandValueAt (addedBands, xn);
        inputHeight[(size_t) x] = bandHeight (a);
        // The same 0.38 weighting of the added bands that paint uses for its combined curve.
        combinedHeight[(size_t) x] = bandHeight (a + 0.38f * d);
        // The glow weakens towards high frequencies.
        weight[(size_t) x] = 0.16f + 0.84f * powf (1.0f - xn, 1.55f);
    }

    {
        // Cyan glow hanging below the input curve and fading downwards; each
        // analysed tick keeps 93 % of the old alpha, so the glow trails.
        const juce::Image::BitmapData pixels (inputGlow, juce::Image::BitmapData::readWrite);

        for (int y = 0; y < glowHeight; ++y)
        {
            // 71 is glowHeight - 1: yn is 0 on the top row and 1 on the bottom row.
            const float yn = (float) y / 71.0f;

            for (int x = 0; x < glowWidth; ++x)
            {
                const float level = inputHeight[(size_t) x];
                // The curve's top, measured downwards from the top edge; only pixels at or below
                // it light up.
                const float top = 1.0f - level;
                const float w = weight[(size_t) x];
                // Falls off exponentially below the curve, and the fall-off stretches where the
                // weight is high. With w = 1, a pixel 0.27 below the curve gets e^-2.45 ≈ 0.086 of
                // the intensity at the curve.
                const float intensity =
                    yn >= top ? (0.08f + 0.22f * level) * w * expf (-2.45f * (yn - top) / (0.07f + 0.2f * w)) : 0.0f;
                // A fixed per-pixel hash from 0 to 255 that scales intensity between 0.78 and 1.0.
                // It is the same on every tick, so the grain stays still.
                const auto grain = (((std::uint32_t) x * 73856093u) ^ ((std::uint32_t) y * 19349663u)) & 255u;
                const float old = (float) pixels.getPixelColour (x, y).getAlpha() / 255.0f;
                const float value = (0.78f + 0.22f * (float) grain / 255.0f) * intensity + 0.93f * old;
                // Held at a steady intensity i, the alpha settles at i / (1 - 0.93) ≈ 14.3 × i,
                // capped at 0.7.
                pixels.setPixelColour (x, y, palette::cyan.withAlpha (juce::jlimit (0.0f, 0.7f, value)));
            }
        }
    }

    {
        // Amber shimmer between the input curve and the combined curve.
        const juce::Image::BitmapData pixels (addedGlow, juce::Image::BitmapData::readWrite);

        for (int y = 0; y < glowHeight; ++y)
        {
            const float yn = (float) y / 71.0f;

            for (int x = 0; x < glowWidth; ++x)
            {
                const float l1 = inputHeight[(size_t) x];
                const float l2 = combinedHeight[(size_t) x];
                const float t1 = 1.0f - l1;
                const float t2 = 1.0f - l2;
                float intensity = 0.0f;

                // Lit only between the two curves, and only where the combined curve stands more
                // than 0.004 above the input curve. Then t2 < t1.
                if (yn >= t2 && yn <= t1 && l2 > l1 + 0.004f)
                {
                    // A floor of 0.01 keeps the division below from blowing up on a very thin
                    // span.
                    const float span = t1 - t2 > 0.01f ? t1 - t2 : 0.01f;
                    // A half-sine across the span: factor 1.0 midway, 0.72 at both curves.
                    intensity = (0.055f + 0.16f * (l2 - l1))
                                * (0.72f + 0.28f * sinf (juce::MathConstants<float>::pi * (yn - t2) / span));
                }

                const auto grain = (((std::uint32_t) x * 19349663u) ^ ((std::uint32_t) y * 83492791u)) & 255u;
                const float old = (float) pixels.getPixelColour (x, y).getAlpha() / 255.0f;
                const float value = (0.78f + 0.22f * (float) grain / 255.0f) * intensity + 0.92f * old;
                // With 0.92 kept, the alpha settles at 12.5 × a steady intensity, capped at 0.34.
                pixels.setPixelColour (x, y, palette::amber.withAlpha (juce::jlimit (0.0f, 0.34f, value)));
            }
        }
    }
}

void MassDisplay::paint (juce::Graphics& g)
{
    // The frame's stroke and, once the plot has collapsed, its curves and
    // labels reach past the bounds; the display keeps to its own area rather
    // than rely on the parent.
    g.reduceClipRegion (getLocalBounds());

    const auto W = (float) getWidth();
    const auto H = (float) getHeight();
    // Only fonts and text boxes scale with s against a 960-pixel-wide layout; the frame and plot
    // use fixed pixel margins.
    const float s = W / 960.0f;

    // Frame.
    g.setColour (juce::Colour (0xFF020809));
    g.fillRoundedRectangle (0.0f, 0.0f, W, H, 9.0f);
    g.setColour (juce::Colour (0xFF425E59));
    g.drawRoundedRectangle (0.0f, 0.0f, W, H, 9.0f, 1.2f);

    // Clamped at zero so a component smaller than its margins never gets a negative extent.
    const float iw = std::max (0.0f, W - 14.0f);
    const float ih = std::max (0.0f, H - 14.0f);
    const juce::Rectangle<float> inner { 7.0f, 7.0f, iw, ih };
    g.setColour (juce::Colour (0xFF010A0B));
    g.fillRoundedRectangle (inner, 5.5f);
    g.setColour (juce::Colours::white.withAlpha (0.08f));
    g.drawLine (12.0f, 8.0f, 7.0f + iw - 5.0f, 8.0f, 1.0f);
    g.setColour (juce::Colour (0xFF0D292A));
    g.drawRoundedRectangle (inner, 5.5f, 1.0f);

    // Plot area: the inner area less its margins and a strip at the top.
    constexpr float left = 54.0f;
    const float pw = std::max (0.0f, iw - 94.0f);
    const float h0 = std::max (0.0f, ih - 64.0f);
    // The strip shrinks with h0, so top + ph never passes 39 + h0. Example: H = 300 gives ih =
    // 286, h0 = 222, top = 46, ph = 215, bottom = 261.
    const float strip = std::min (7.0f, h0);
    const float top = 39.0f + strip;
    const float ph = h0 - strip;
    const float bottom = top + ph;
    const float right = left + pw;
    const juce::Rectangle<float> plot { left, top, pw, ph };

    // Grid: logarithmic frequency lines and five level lines.
    g.setColour (juce::Colours::white.withAlpha (0.12f));
    for (const float f : { 20.0f, 30.0f, 50.0f, 75.0f, 100.0f, 150.0f, 200.0f })
    {
        // log10(f / 20) runs from 0 at 20 Hz to 1 at 200 Hz, so 100 Hz lands at 0.699 of the
        // width. The result is cut to a whole pixel.
        const auto x = (float) (int) (log10f (f / 20.0f) * pw + left);
        if (ph > 0.0f)
            g.fillRect (juce::Rectangle<float> (x, top, 1.0f, ph));
    }
    for (int i = 0; i < 5; ++i)
    {
        // Lines at 0, 25, 50, 75 and 100 % of the plot height, counted from the top.
        const auto y = (float) (int) ((float) i * ph * 0.25f + top);
        if (pw > 0.0f)
            g.fillRect (juce::Rectangle<float> (left, y, pw, 1.0f));
    }

    // The fish shows through more strongly the more bass is added.
    const auto& overlay = bassOverlay();
    if (overlay.isValid())
    {
        // From 0.015 with no added bass up to 0.16 at bassLevel 1.
        g.setOpacity (0.015f + 0.145f * bassLevel);
        const float dx = 0.015f * pw;
        const float dy = 0.035f * ph;
        const juce::Rectangle<float> target {
            left + dx, top + dy, std::max (0.0f, pw - 2.0f * dx), std::max (0.0f, ph - 2.0f * dy)
        };
        g.drawImage (overlay, target, juce::RectanglePlacement::stretchToFit, false);
        // Reset, or everything drawn after the overlay would also be faded.
        g.setOpacity (1.0f);
    }

    // The cyan layer first, the amber one over it; each 176 × 72 image is stretched over the plot.
    for (const auto* glow : { &inputGlow, &addedGlow })
    {
        if (glow->isValid())
        {
            g.setOpacity (1.0f);
            g.drawImage (*glow, plot, juce::RectanglePlacement::stretchToFit, false);
        }
    }

    // Curves: the input line with its fill, and the stretches where the added
    // bass lifts the combined curve above it.
    juce::Path fillPath, linePath, addedPath;
    // Tracks whether the previous point belonged to a lifted stretch. Each stretch then starts its
    // own sub-path, and gaps are not bridged.
    bool inRun = false;
    constexpr int numPoints = 96;

    for (int k = 0; k < numPoints; ++k)
    {
        // 95 is numPoints - 1, so t spans 0..1 over the 96 points.
        const float t = (float) k / 95.0f;
        const float x = t * pw + left;
        const float a = bandValueAt (inputBands, t);
        const float d = bandValueAt (addedBands, t);
        const float hIn = bandHeight (a);
        const float hAll = bandHeight (a + 0.38f * d);
        // Curves never climb above 92 % of the plot height.
        const float yIn = bottom - juce::jlimit (0.0f, 0.92f, hIn) * ph;
        const float yAll = bottom - juce::jlimit (0.0f, 0.92f, hAll) * ph;

        if (k == 0)
        {
            linePath.startNewSubPath (x, yIn);
            fillPath.startNewSubPath (x, bottom);
            fillPath.lineTo (x, yIn);
        }
        else
        {
            linePath.lineTo (x, yIn);
            fillPath.lineTo (x, yIn);
        }

        // Lifts below 0.003 of the plot height are not drawn.
        if (hAll > hIn + 0.003f)
        {
            if (inRun)
                addedPath.lineTo (x, yAll);
            else
                addedPath.startNewSubPath (x, yAll);
            inRun = true;
        }
        else
        {
            inRun = false;
        }
    }

    // Closes the fill down the right edge and back along the bottom.
    fillPath.lineTo (right, bottom);
    fillPath.closeSubPath();

    g.setColour (palette::cyan.withAlpha (0.055f));
    g.fillPath (fillPath);
    g.setColour (palette::cyan.withAlpha (0.3f));
    // A wide, faint stroke under a thin, solid one gives each line its glow.
    g.strokePath (linePath, juce::PathStrokeType (8.0f));
    g.setColour (palette::cyan);
    g.strokePath (linePath, juce::PathStrokeType (1.6f));
    g.setColour (palette::amber.withAlpha (0.14f));
    g.strokePath (addedPath, juce::PathStrokeType (5.0f));
    g.setColour (palette::amber.withAlpha (0.76f));
    g.strokePath (addedPath, juce::PathStrokeType (1.1f));

    // Title.
    const auto r = [s] (float v) { return juce::roundToInt (v * s); };
    g.setColour (palette::brass);
    g.setFont (juce::FontOptions (13.0f * s).withStyle ("Bold"));
    g.drawText (
        "MASS", juce::Rectangle<int> (r (14.0f), r (12.0f), r (60.0f), r (16.0f)), juce::Justification::left, true);

    // Legend.
    g.setFont (juce::FontOptions (9.0f * s).withStyle ("Bold"));
    // The legend is anchored to the right edge and scales with s.
    const float lx = W - 92.0f * s;
    const float textX = lx + 15.0f * s;
    const float row1 = 10.0f * s;
    const float row2 = 12.0f * s + 10.0f * s;

    g.setColour (palette::cyan.withAlpha (0.88f));
    g.fillRect (juce::Rectangle<float> (lx, row1 + 5.8f * s, 10.0f * s, 1.5f * s));
    g.drawText (
        "INPUT", juce::Rectangle<int> ((int) textX, (int) row1, r (52.0f), r (12.0f)), juce::Justification::left, true);

    g.setColour (palette::amber.withAlpha (0.92f));
    g.fillRect (juce::Rectangle<float> (lx, row2 + 5.8f * s, 10.0f * s, 1.5f * s));
    g.drawText (
        "ADDED", juce::Rectangle<int> ((int) textX, (int) row2, r (64.0f), r (12.0f)), juce::Justification::left, true);

    // Axis labels, in the colour the legend left behind.
    g.setFont (juce::FontOptions (11.0f * s));
    // Labels 0 to 100 sit on the grid lines, counted from the bottom, so 0 marks the bottom line.
    for (int i = 0; i < 5; ++i)
        g.drawText (juce::String (25 * i),
                    juce::Rectangle<int> (8, (int) (bottom - (float) i * ph * 0.25f - 7.0f * s), r (35.0f), r (14.0f)),
                    juce::Justification::right,
                    true);

    // The frequency labels sit 27 × s above the component's bottom edge.
    const int labelY = getHeight() - r (27.0f);
    const int labelH = r (16.0f);
    g.drawText ("20 Hz", juce::Rectangle<int> (54, labelY, r (60.0f), labelH), juce::Justification::left, true);
    // 0.39794 = log10(50 / 20) and 0.69897 = log10(100 / 20), the grid's own placement; 54 is the
    // plot's left edge.
    g.drawText ("50",
                juce::Rectangle<int> ((int) (0.39794f * pw + 54.0f) - r (15.0f), labelY, r (30.0f), labelH),
                juce::Justification::centred,
                true);
    g.drawText ("100",
                juce::Rectangle<int> ((int) (0.69897f * pw + 54.0f) - r (18.0f), labelY, r (36.0f), labelH),
                juce::Justification::centred,
                true);
    // Right-aligned so it ends at the plot's right edge.
    g.drawText ("200 Hz",
                juce::Rectangle<int> ((int) (54.0f + pw) - r (58.0f), labelY, r (58.0f), labelH),
                juce::Justification::right,
                true);
}
} // namespace vexolund
