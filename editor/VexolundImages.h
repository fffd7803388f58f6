#pragma once

#include <juce_graphics/juce_graphics.h>

// The embedded pictures, each decoded once on first use and kept until the
// process ends. A picture that fails to decode is a null image.
namespace vexolund
{
const juce::Image& chassisTexture();
const juce::Image& knobFaceTexture();
const juce::Image& bassOverlay();
} // namespace vexolund
