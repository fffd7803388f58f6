// The whole panel at its first size and at its smallest, compared with
// committed pictures: the guard of every colour, text and position that the
// probes elsewhere only sample. Regenerating the pictures is described in
// support/ReferencePicture.h.

#include "EditorTestSupport.h"

#include "processor/VexolundParameters.h"
#include "support/ReferencePicture.h"

namespace
{
using namespace vexotest;
namespace ids = vexolund::ParamIds;

class ReferencePictureTest : public EditorFixture
{
protected:
    static constexpr double rate = 48000.0;
    static constexpr int blockSize = 512;

    // A bass tone, louder on the left, played through the processor block by
    // block with the editor's tick after every third block (about the 33 ms
    // of its timer), so that meters, curves, glow and overlay all show.
    // With OUTPUT at +0.5 dB the settled levels (input -9.7 and -12.4 dB,
    // output -2.5 and -2.9 dB, in the amber segments) lie 0.6 dB or more from
    // every segment's threshold: no rounding anywhere lights or darkens a
    // whole segment.
    void playBassTone (int numBlocks)
    {
        // The per-frame engine runs on every machine; the wide one only where
        // the CPU has AVX2, and rounds differently.
        processor.requestEnginePath (VexolundAudioProcessor::EnginePath::perFrame);
        processor.setRateAndBufferSizeDetails (rate, blockSize);
        processor.prepareToPlay (rate, blockSize);

        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        for (int b = 0; b < numBlocks; ++b)
        {
            fill (buffer,
                  (long long) b * blockSize,
                  [] (long long i, int ch)
                  {
                      const float gain = ch == 0 ? 1.0f : 0.74f;
                      return gain * (sine (55.0, rate, (int) i, 0.45f) + sine (110.0, rate, (int) i, 0.12f));
                  });
            processor.processBlock (buffer, midi);
            if (b % 3 == 2)
                Access::tick (*editor);
        }
    }
};

TEST_F (ReferencePictureTest, PanelWithABassTonePlaying)
{
    set (ids::bite, 0.62f);
    set (ids::drive, 1.0f);
    set (ids::output, 0.5f);
    editor->setSize (1280, 720);
    playBassTone (150);

    // The design size, and the smallest, where every length the design
    // scale forgets shows.
    for (const auto size : { juce::Point<int> (1280, 720), juce::Point<int> (960, 540) })
    {
        SCOPED_TRACE (sizeName (size));
        editor->setSize (size.x, size.y);
        EXPECT_TRUE (matchesReferencePicture (
            render(), "tests/editor/reference/panel-" + sizeName (size) + ".png", renderingTolerance));
    }
}
} // namespace
