// The embedded pictures: the generated lookup functions, the decode-once
// accessors, and the properties of the pictures the panel relies on.

#include "BinaryData.h"
#include "editor/VexolundImages.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>

namespace
{
// These are the expected generated name, original file name, and the data pointer and size the
// generated code declares for each embedded file.
struct Resource
{
    const char* name;
    const char* fileName;
    const char* data;
    int size;
};

// The order must match `namedResourceList`, because the test below compares entry i with entry i.
const Resource resources[] = {
    { "vexolundchassistexturev1_png",
      "vexolund-chassis-texture-v1.png",
      BinaryData::vexolundchassistexturev1_png,
      BinaryData::vexolundchassistexturev1_pngSize },
    { "vexolundknobfacev2_png",
      "vexolund-knob-face-v2.png",
      BinaryData::vexolundknobfacev2_png,
      BinaryData::vexolundknobfacev2_pngSize },
    { "vexolundgnarlybassoverlayv1_png",
      "vexolund-gnarly-bass-overlay-v1.png",
      BinaryData::vexolundgnarlybassoverlayv1_png,
      BinaryData::vexolundgnarlybassoverlayv1_pngSize },
};

TEST (ResourceLookup, NamedResourcesGiveTheirPngBytesAndOriginalFileNames)
{
    // This is the standard eight-byte PNG file signature.
    const unsigned char pngSignature[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };

    // `ASSERT` stops the test here, so the loop over 3 never indexes past the generated lists.
    ASSERT_EQ (BinaryData::namedResourceListSize, 3);
    for (int i = 0; i < 3; ++i)
    {
        const auto& r = resources[i];
        SCOPED_TRACE (r.name);
        EXPECT_STREQ (BinaryData::namedResourceList[i], r.name);
        EXPECT_STREQ (BinaryData::originalFilenames[i], r.fileName);

        // Starting at −1 means a lookup that never writes the size is caught.
        int size = -1;
        const char* data = BinaryData::getNamedResource (r.name, size);
        // Pointer equality shows the lookup returns the embedded array itself.
        EXPECT_EQ (data, r.data);
        EXPECT_EQ (size, r.size);
        // Null and short buffers are rejected before `memcmp` reads 8 bytes.
        ASSERT_NE (data, nullptr);
        ASSERT_GT (size, 8);
        EXPECT_EQ (std::memcmp (data, pngSignature, sizeof (pngSignature)), 0);

        EXPECT_STREQ (BinaryData::getNamedResourceOriginalFilename (r.name), r.fileName);
    }
}

TEST (ResourceLookup, UnknownNullAndEmptyNamesGiveNothing)
{
    // Each name is near a real one: suffix missing, original file name, wrong case, empty, or
    // null. Lookup must match the generated name exactly.
    for (const char* name :
         { "vexolundknobfacev2", "vexolund-knob-face-v2.png", "VEXOLUNDKNOBFACEV2_PNG", "", (const char*) nullptr })
    {
        SCOPED_TRACE (name == nullptr ? "(null)" : name);
        // Starting at 1234 shows the failed lookup resets the size to 0.
        int size = 1234;
        EXPECT_EQ (BinaryData::getNamedResource (name, size), nullptr);
        EXPECT_EQ (size, 0);
        EXPECT_EQ (BinaryData::getNamedResourceOriginalFilename (name), nullptr);
    }
}

struct Picture
{
    const char* what;
    // The accessor returns a const reference, so two calls can be compared by address.
    std::function<const juce::Image&()> accessor;
    int width, height;
    juce::Image::PixelFormat format;
};

// The chassis has no alpha channel, while the two overlay pictures carry alpha.
const Picture pictures[] = {
    { "chassis", vexolund::chassisTexture, 1672, 940, juce::Image::RGB },
    { "knob face", vexolund::knobFaceTexture, 1270, 1239, juce::Image::ARGB },
    { "bass overlay", vexolund::bassOverlay, 1916, 821, juce::Image::ARGB },
};

TEST (EmbeddedPictures, DecodeOnceToTheirSizeAndFormat)
{
    for (const auto& p : pictures)
    {
        SCOPED_TRACE (p.what);
        const juce::Image& first = p.accessor();
        const juce::Image& second = p.accessor();
        EXPECT_EQ (&first, &second);
        // `juce::Image::operator==` compares the shared pixel data, so equality confirms one
        // decoded image rather than an equal copy.
        EXPECT_TRUE (first == second) << "the same pixel data, not a second decode";
        ASSERT_TRUE (first.isValid());
        EXPECT_EQ (first.getWidth(), p.width);
        EXPECT_EQ (first.getHeight(), p.height);
        EXPECT_EQ (first.getFormat(), p.format);
    }
}

// Mean colour of the pixels for which keep(x, y) is true.
std::array<double, 3> meanColour (const juce::Image& image, const std::function<bool (int, int)>& keep)
{
    // Reads go through one read-only bitmap view instead of a `getPixelAt` call per pixel.
    const juce::Image::BitmapData bits (image, juce::Image::BitmapData::readOnly);
    std::array<double, 3> sum { 0, 0, 0 };
    double n = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (keep (x, y))
            {
                const auto c = bits.getPixelColour (x, y);
                sum[0] += c.getRed();
                sum[1] += c.getGreen();
                sum[2] += c.getBlue();
                n += 1;
            }
    for (auto& s : sum)
        s /= n;
    return sum;
}

TEST (EmbeddedPictures, ChassisIsAnEvenTealThatTilesWithoutSeams)
{
    const auto& image = vexolund::chassisTexture();
    const auto mean = meanColour (image, [] (int, int) { return true; });
    EXPECT_NEAR (mean[0], 26, 3);
    EXPECT_NEAR (mean[1], 49, 3);
    EXPECT_NEAR (mean[2], 52, 3);

    // Quarter means agree: no lighting gradient across the tile.
    const int w = image.getWidth(), h = image.getHeight();
    // x * 2 / w is 0 for the left half and 1 for the right. With w = 1672, column 835 gives 0 and
    // column 836 gives 1.
    for (auto quarter : { std::make_pair (0, 0), std::make_pair (1, 0), std::make_pair (0, 1), std::make_pair (1, 1) })
    {
        const auto q = meanColour (
            image, [&] (int x, int y) { return (x * 2 / w) == quarter.first && (y * 2 / h) == quarter.second; });
        EXPECT_NEAR (q[1], mean[1], 2.0);
    }

    // Across the wrap the step between columns (rows) is no bigger than
    // between neighbouring columns (rows) inside the tile.
    const juce::Image::BitmapData bits (image, juce::Image::BitmapData::readOnly);
    // This is the mean absolute green difference between two whole columns (or rows).
    auto lineStep = [&] (bool columns, int a, int b)
    {
        double sum = 0;
        const int n = columns ? h : w;
        for (int i = 0; i < n; ++i)
        {
            const auto ca = columns ? bits.getPixelColour (a, i) : bits.getPixelColour (i, a);
            const auto cb = columns ? bits.getPixelColour (b, i) : bits.getPixelColour (i, b);
            sum += std::abs (ca.getGreen() - cb.getGreen());
        }
        return sum / n;
    };
    // The step from the last column back to the first must stay under 1.3 times the step between
    // the two middle neighbours, so a tiled seam is no harsher than ordinary grain.
    EXPECT_LT (lineStep (true, w - 1, 0), 1.3 * lineStep (true, w / 2, w / 2 + 1));
    EXPECT_LT (lineStep (false, h - 1, 0), 1.3 * lineStep (false, h / 2, h / 2 + 1));
}

TEST (EmbeddedPictures, KnobFaceIsAnOpaqueDarkDiscOnATransparentCanvas)
{
    const auto& image = vexolund::knobFaceTexture();
    // The probes below treat (633, 612) as the centre of the disc.
    constexpr int cx = 633, cy = 612;

    // These are the four corners of the 1270 x 1239 canvas.
    for (auto corner : { juce::Point<int> (0, 0), { 1269, 0 }, { 0, 1238 }, { 1269, 1238 } })
        EXPECT_EQ (image.getPixelAt (corner.x, corner.y).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (cx, cy).getAlpha(), 255);

    // The disc is about 997 px across on both axes.
    auto opaqueRun = [&] (bool horizontal)
    {
        // Counting alpha above 127 along the centre row or column measures the disc's diameter on
        // that axis.
        int count = 0;
        const int n = horizontal ? image.getWidth() : image.getHeight();
        for (int i = 0; i < n; ++i)
            if ((horizontal ? image.getPixelAt (i, cy) : image.getPixelAt (cx, i)).getAlpha() > 127)
                ++count;
        return count;
    };
    EXPECT_NEAR (opaqueRun (true), 997, 6);
    EXPECT_NEAR (opaqueRun (false), 997, 6);

    // The mean is taken over the central region within 300 px of the centre, away from the disc's
    // rim.
    const auto face =
        meanColour (image, [] (int x, int y) { return juce::square (x - cx) + juce::square (y - cy) < 300 * 300; });
    EXPECT_NEAR (face[0], 36, 5);
    EXPECT_NEAR (face[1], 41, 5);
    EXPECT_NEAR (face[2], 43, 5);
}

TEST (EmbeddedPictures, BassOverlayLeavesAboutAThirdOfTheCanvasClear)
{
    const auto& image = vexolund::bassOverlay();
    const juce::Image::BitmapData bits (image, juce::Image::BitmapData::readOnly);
    double clear = 0, visible = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto a = bits.getPixelColour (x, y).getAlpha();
            clear += a == 0 ? 1 : 0;
            // Alpha 1..10 counts as neither clear nor visible, so the two fractions need not add
            // to 1.
            visible += a > 10 ? 1 : 0;
        }
    // The cast makes both ratios floating divisions.
    const double n = (double) image.getWidth() * image.getHeight();
    EXPECT_NEAR (clear / n, 1.0 / 3.0, 0.08);
    EXPECT_NEAR (visible / n, 0.6, 0.1);
}
} // namespace
