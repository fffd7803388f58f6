#pragma once

// The few JUCE 8 calls this code is written against, for JUCE 7.0.5.
// Moving to JUCE 8 means deleting this header and calling
// juce::GlyphArrangement::getStringBounds directly where
// vexolund::compat::getStringBounds is used.

#include <juce_graphics/juce_graphics.h>

#if JUCE_MAJOR_VERSION < 8
namespace juce
{
// The JUCE 8 font description: a height, a style and optionally a typeface
// name. Converts to the JUCE 7 Font wherever one is expected.
class FontOptions
{
public:
    FontOptions() = default;
    explicit FontOptions (float fontHeight) : height (fontHeight) {}
    FontOptions (const String& typefaceName, float fontHeight, int styleFlags)
        : name (typefaceName), height (fontHeight), flags (styleFlags)
    {
    }

    FontOptions withStyle (const String& newStyle) const
    {
        auto copy = *this;
        copy.style = newStyle;
        return copy;
    }

    FontOptions withHeight (float newHeight) const
    {
        auto copy = *this;
        copy.height = newHeight;
        return copy;
    }

    FontOptions withName (const String& newName) const
    {
        auto copy = *this;
        copy.name = newName;
        return copy;
    }

    float getHeight() const noexcept { return height; }
    const String& getStyle() const noexcept { return style; }
    const String& getName() const noexcept { return name; }

    operator Font() const
    {
        Font font = name.isEmpty() ? Font (height, flags) : Font (name, height, flags);
        if (style.isNotEmpty())
            font.setTypefaceStyle (style);
        return font;
    }

private:
    String name;
    String style;
    float height = 14.0f;
    int flags = Font::plain;
};
} // namespace juce
#endif

namespace vexolund::compat
{
// Bounds of a single line of text set in a font, as JUCE 8's
// GlyphArrangement::getStringBounds gives them.
inline juce::Rectangle<float> getStringBounds (const juce::Font& font, const juce::String& text)
{
#if JUCE_MAJOR_VERSION < 8
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    return glyphs.getBoundingBox (0, -1, true);
#else
    return juce::GlyphArrangement::getStringBounds (font, text);
#endif
}
} // namespace vexolund::compat
