/*
 * Declares the panel's LookAndFeel_V4 subclass, which replaces the base drawing of text-button
 * backgrounds, toggle switches, rotary sliders and tooltips, and sizes the tooltip box from its
 * text. It has no data members of its own. Components use it through setLookAndFeel on a parent,
 * as the editor does for its whole component tree.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vexolund
{
// The panel's own drawing of text buttons, switches, knobs and tooltips.
class VexoLookAndFeel : public juce::LookAndFeel_V4
{
public:
    VexoLookAndFeel();
    ~VexoLookAndFeel() override;

    // backgroundColour is part of the override's signature; the implementation does not read it.
    void drawButtonBackground (juce::Graphics& g,
                               juce::Button& button,
                               const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted,
                               bool shouldDrawButtonAsDown) override;
    void drawToggleButton (juce::Graphics& g,
                           juce::ToggleButton& button,
                           bool shouldDrawButtonAsHighlighted,
                           bool shouldDrawButtonAsDown) override;
    void drawRotarySlider (juce::Graphics& g,
                           int x,
                           int y,
                           int width,
                           int height,
                           float sliderPosProportional,
                           float rotaryStartAngle,
                           float rotaryEndAngle,
                           juce::Slider& slider) override;
    // Sizes the box from the measured text so that drawTooltip's fixed margins fit around it.
    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText,
                                           juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height) override;
};
} // namespace vexolund
