#pragma once

#include <juce_graphics/juce_graphics.h>

// The four signal colours shared by all of the editor's drawing.
namespace vexolund::palette
{
inline const juce::Colour label { 0xFFDCE5E0 };
inline const juce::Colour amber { 0xFFFFB147 };
inline const juce::Colour cyan { 0xFF39D6EF };
inline const juce::Colour brass { 0xFFD9C9A3 };
} // namespace vexolund::palette
