#include "editor/VexolundImages.h"

#include "BinaryData.h"

namespace vexolund
{
// Each picture is decoded on its first paint and then kept for the rest of the
// run, so painting never decodes. A picture that fails to decode stays null and
// is never retried; the painting code checks isValid() and skips it.

const juce::Image& chassisTexture()
{
    static const juce::Image texture = juce::ImageFileFormat::loadFrom (
        BinaryData::vexolundchassistexturev1_png, (size_t) BinaryData::vexolundchassistexturev1_pngSize);
    return texture;
}

const juce::Image& knobFaceTexture()
{
    static const juce::Image texture = juce::ImageFileFormat::loadFrom (
        BinaryData::vexolundknobfacev2_png, (size_t) BinaryData::vexolundknobfacev2_pngSize);
    return texture;
}

const juce::Image& bassOverlay()
{
    static const juce::Image image = juce::ImageFileFormat::loadFrom (
        BinaryData::vexolundgnarlybassoverlayv1_png, (size_t) BinaryData::vexolundgnarlybassoverlayv1_pngSize);
    return image;
}
} // namespace vexolund
