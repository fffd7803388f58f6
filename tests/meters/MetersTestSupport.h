#pragma once

// Shared pieces of the meter and mass-display suites: a reach into the
// display's analysis state, a processor whose capture rings are fed by hand,
// and pixel helpers for rendered images.

#include "editor/MassDisplay.h"
#include "editor/SegmentMeter.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace vexolund
{
// Friend of MassDisplay: reads and seeds the analysis state.
class MassDisplayProbe
{
public:
    explicit MassDisplayProbe (MassDisplay& displayToProbe) : display (displayToProbe) {}

    std::array<float, 64>& inputBands() { return display.inputBands; }
    std::array<float, 64>& addedBands() { return display.addedBands; }
    float& scaleReference() { return display.scaleReference; }
    float& bassLevel() { return display.bassLevel; }
    std::int32_t& samplesSinceAnalysis() { return display.samplesSinceAnalysis; }
    std::int32_t writePosition() const { return display.writePosition; }
    const juce::Image& inputGlow() const { return display.inputGlow; }
    const juce::Image& addedGlow() const { return display.addedGlow; }
    float window (int j) const { return display.analysisWindow[(size_t) j]; }
    float bandHeight (float v) const { return display.bandHeight (v); }
    float bandValueAt (const std::array<float, 64>& bands, float t) const { return display.bandValueAt (bands, t); }

private:
    MassDisplay& display;
};
} // namespace vexolund

namespace vexotest
{
// A processor at a chosen sample rate whose capture rings the test fills
// directly, and a mass display reading them.
class CaptureFixture : public ::testing::Test
{
protected:
    void SetUp() override { rebuild(); }
    void TearDown() override { release(); }

    // A fresh processor and display at 48 kHz, for tables of cases that each
    // need untouched state.
    void rebuild()
    {
        release();
        processor = std::make_unique<VexolundAudioProcessor>();
        setRate (48000.0);
        display = std::make_unique<vexolund::MassDisplay> (*processor);
        probe = std::make_unique<vexolund::MassDisplayProbe> (*display);
        inputPosition = outputPosition = 0;
    }

    void release()
    {
        probe.reset();
        display.reset();
        processor.reset();
    }

    void setRate (double rate) { processor->setRateAndBufferSizeDetails (rate, 512); }

    // Pushes count mono samples into one ring; sample i (counting from the
    // first sample ever pushed into that ring) is gen (i).
    static void pushInto (juce::AbstractFifo& fifo,
                          VexolundCaptureStorage& storage,
                          long long& position,
                          int count,
                          const std::function<float (long long)>& gen)
    {
        juce::AudioBuffer<float> buffer (1, count);
        for (int i = 0; i < count; ++i)
            buffer.setSample (0, i, gen (position + i));
        VexolundSpectrumCapture::push (buffer, fifo, storage);
        position += count;
    }

    void pushInput (int count, const std::function<float (long long)>& gen = silence)
    {
        pushInto (processor->inputFifo, processor->inputCapture, inputPosition, count, gen);
    }

    void pushOutput (int count, const std::function<float (long long)>& gen = silence)
    {
        pushInto (processor->outputFifo, processor->outputCapture, outputPosition, count, gen);
    }

    void pushBoth (int count,
                   const std::function<float (long long)>& input = silence,
                   const std::function<float (long long)>& output = silence)
    {
        pushInput (count, input);
        pushOutput (count, output);
    }

    // Feeds count samples tick by tick, as the editor's timer would take them.
    void feed (long long count,
               const std::function<float (long long)>& input = silence,
               const std::function<float (long long)>& output = silence,
               int perTick = 1600)
    {
        for (long long done = 0; done < count; done += perTick)
        {
            pushBoth ((int) std::min<long long> (perTick, count - done), input, output);
            display->updateAnalysis();
        }
    }

    static float silence (long long) { return 0.0f; }

    ScopedTempHome home;
    std::unique_ptr<VexolundAudioProcessor> processor;
    std::unique_ptr<vexolund::MassDisplay> display;
    std::unique_ptr<vexolund::MassDisplayProbe> probe;
    long long inputPosition = 0, outputPosition = 0;
};

inline juce::Image render (juce::Component& component, int width, int height)
{
    component.setSize (width, height);
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    component.paintEntireComponent (g, false);
    return image;
}

// Paints the component at w x h into a larger transparent image, margin
// pixels from each edge, as a parent would paint it in place, but without the
// parent's clip: whatever the paint puts beyond its own bounds shows.
// The component sits away from its parent's origin, so that a paint which
// mixes up its bounds with its position shows too.
inline juce::Image renderWithMargin (juce::Component& component, int width, int height, int margin)
{
    component.setBounds (margin, margin, width, height);
    juce::Image image (juce::Image::ARGB, width + 2 * margin, height + 2 * margin, true);
    juce::Graphics g (image);
    g.setOrigin ({ margin, margin });
    component.paintEntireComponent (g, false);
    return image;
}

// How many pixels outside the area hold any ink.
inline int inkedPixelsOutside (const juce::Image& image, juce::Rectangle<int> area)
{
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (! area.contains (x, y) && image.getPixelAt (x, y).getAlpha() != 0)
                ++count;
    return count;
}

// How many pixels of two images of one size differ.
inline int differingPixels (const juce::Image& a, const juce::Image& b)
{
    int count = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                ++count;
    return count;
}

// Keeps a failing test's rendered image in the build's test-output folder,
// for a person to look at.
inline void savePng (const juce::Image& image, const juce::String& name)
{
    const auto file = juce::File (VEXOLUND_TEST_OUTPUT_DIR).getChildFile (name);
    file.deleteFile();
    juce::FileOutputStream stream (file);
    ASSERT_TRUE (stream.openedOk());
    juce::PNGImageFormat().writeImageToStream (image, stream);
}

inline bool isCyanish (juce::Colour c) { return c.getBlue() > 140 && c.getGreen() > 120 && c.getRed() < 110; }
inline bool isAmberish (juce::Colour c) { return c.getRed() > 170 && c.getGreen() > 100 && c.getBlue() < 110; }
inline bool isDark (juce::Colour c) { return c.getRed() < 60 && c.getGreen() < 60 && c.getBlue() < 60; }
} // namespace vexotest
