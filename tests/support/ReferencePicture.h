#pragma once

// Compares a rendered picture with a PNG committed under tests/, pixel by
// pixel. A picture catches what a person would see and a probe would miss: a
// wrong word, a colour drifting from amber to orange, a part drawn a few
// pixels off.
//
// To accept a deliberate change of the drawing, run the suite once with
// VEXOLUND_UPDATE_REFERENCE_PICTURES=1: every picture test then writes its
// rendering over the committed reference in the source tree and fails, so
// that such a run is never mistaken for a passing one. Look at the new
// pictures (git diff shows which ones changed) before committing them.

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace vexotest
{
// How far a rendering may stray from its reference. Pixels whose channels all
// lie within channelTolerance of the reference count as equal; at most
// maxDifferingShare of all pixels may differ by more.
struct PictureTolerance
{
    int channelTolerance;
    double maxDifferingShare;
};

// The tolerance of the committed pictures. JUCE's software renderer, the
// engine and the mass display's analysis are plain IEEE float code (no fast
// math, no FMA outside the engine's wide path, which the panel test does not
// run), so GCC -O3 and clang -O1 builds draw the same pixels; the room is for
// rounding that differs all the same. Measured on the panel with its tone
// made louder by a factor: 1 + 1e-6 (a few ulps, more than a compiler's
// rounding moves) changes 17 pixels by 1; 1 + 1e-4 changes 337 pixels, 1 of
// them by more than 2; 1 + 1e-3 changes 1756 pixels, none by more than 8.
// The faults to catch: one letter added to the subtitle puts 34 pixels
// beyond 8, the mass overlay 30 % fainter 174, the vents 13 px off 1632,
// amber turned orange 8042. So: at most 8 per channel, and no more than 4
// pixels in a million beyond that (3 of the panel's at 1280 x 720, 2 at
// 960 x 540, 1 of the gallery's).
inline constexpr PictureTolerance renderingTolerance { 8, 0.000004 };

namespace detail
{
    inline bool writePng (const juce::Image& image, const juce::File& file)
    {
        file.getParentDirectory().createDirectory();
        file.deleteFile();
        juce::FileOutputStream stream (file);
        return stream.openedOk() && juce::PNGImageFormat().writeImageToStream (image, stream);
    }

    inline int channelDifference (juce::Colour a, juce::Colour b)
    {
        return std::max ({ std::abs (a.getRed() - b.getRed()),
                           std::abs (a.getGreen() - b.getGreen()),
                           std::abs (a.getBlue() - b.getBlue()),
                           std::abs (a.getAlpha() - b.getAlpha()) });
    }
} // namespace detail

inline bool updatingReferencePictures()
{
    const char* v = std::getenv ("VEXOLUND_UPDATE_REFERENCE_PICTURES");
    return v != nullptr && std::strcmp (v, "1") == 0;
}

// relativePath is the reference's path below the source tree, e.g.
// "tests/editor/reference/panel-1280x720.png". On a mismatch the rendering
// and a difference picture (the reference dimmed to grey, pixels beyond the
// tolerance in magenta, smaller differences in dark yellow) are written to
// the test-output folder and named in the message.
inline ::testing::AssertionResult
    matchesReferencePicture (const juce::Image& rendered, const juce::String& relativePath, PictureTolerance tolerance)
{
    const auto referenceFile = juce::File (VEXOLUND_SOURCE_DIR).getChildFile (relativePath);

    if (updatingReferencePictures())
    {
        if (! detail::writePng (rendered, referenceFile))
            return ::testing::AssertionFailure() << "could not write " << referenceFile.getFullPathName();
        return ::testing::AssertionFailure()
               << "VEXOLUND_UPDATE_REFERENCE_PICTURES=1: wrote " << referenceFile.getFullPathName()
               << "; look at it, commit it, and run again without the variable to compare";
    }

    const auto outputFolder = juce::File (VEXOLUND_TEST_OUTPUT_DIR);
    const auto stem = referenceFile.getFileNameWithoutExtension();
    const auto actualFile = outputFolder.getChildFile (stem + "-actual.png");
    const auto differenceFile = outputFolder.getChildFile (stem + "-difference.png");

    const auto reference = juce::ImageFileFormat::loadFrom (referenceFile);
    if (! reference.isValid())
    {
        detail::writePng (rendered, actualFile);
        return ::testing::AssertionFailure()
               << "no reference picture at " << referenceFile.getFullPathName() << "; the rendering is in "
               << actualFile.getFullPathName()
               << " (run with VEXOLUND_UPDATE_REFERENCE_PICTURES=1 to write it as the reference)";
    }

    if (reference.getBounds() != rendered.getBounds())
    {
        detail::writePng (rendered, actualFile);
        return ::testing::AssertionFailure() << "rendered " << rendered.getWidth() << " x " << rendered.getHeight()
                                             << ", reference " << reference.getWidth() << " x " << reference.getHeight()
                                             << "; the rendering is in " << actualFile.getFullPathName();
    }

    juce::Image difference (juce::Image::RGB, rendered.getWidth(), rendered.getHeight(), true);
    int differing = 0, largest = 0;
    juce::Rectangle<int> differingArea;

    for (int y = 0; y < rendered.getHeight(); ++y)
    {
        for (int x = 0; x < rendered.getWidth(); ++x)
        {
            const auto expected = reference.getPixelAt (x, y);
            const int d = detail::channelDifference (rendered.getPixelAt (x, y), expected);
            largest = std::max (largest, d);

            auto shown = juce::Colour::greyLevel (expected.getPerceivedBrightness() * 0.35f);
            if (d > tolerance.channelTolerance)
            {
                ++differing;
                differingArea = differingArea.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1)
                                                        : differingArea.getUnion ({ x, y, 1, 1 });
                shown = juce::Colours::magenta;
            }
            else if (d > 0)
            {
                shown = juce::Colour (0xFF807000);
            }
            difference.setPixelAt (x, y, shown);
        }
    }

    const double share = (double) differing / ((double) rendered.getWidth() * rendered.getHeight());
    if (share <= tolerance.maxDifferingShare)
        return ::testing::AssertionSuccess()
               << differing << " pixels beyond the tolerance, largest difference " << largest;

    detail::writePng (rendered, actualFile);
    detail::writePng (difference, differenceFile);
    return ::testing::AssertionFailure()
           << differing << " pixels (" << share * 100.0 << " %, allowed " << tolerance.maxDifferingShare * 100.0
           << " %) differ from " << referenceFile.getFullPathName() << " by more than " << tolerance.channelTolerance
           << " in a channel (largest " << largest << "), within " << differingArea.toString()
           << ". Rendering: " << actualFile.getFullPathName() << ", difference: " << differenceFile.getFullPathName()
           << ". If the change is intended, run with VEXOLUND_UPDATE_REFERENCE_PICTURES=1 to replace the reference.";
}
} // namespace vexotest
