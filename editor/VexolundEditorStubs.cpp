// Temporary stand-ins so the library links while the editor parts are built.
#include "editor/VexoLookAndFeel.h"
#include "editor/VexolundImages.h"
#include "editor/VexolundKnobSlider.h"

namespace vexolund
{
// Each returns a default-constructed image, which is null, so the isValid check in paint fails and
// the texture layer is left out.
const juce::Image& chassisTexture() { static juce::Image texture; return texture; }
const juce::Image& knobFaceTexture() { static juce::Image texture; return texture; }
const juce::Image& bassOverlay() { static juce::Image image; return image; }

VexoLookAndFeel::VexoLookAndFeel() = default;
VexoLookAndFeel::~VexoLookAndFeel() = default;
// These drawing overrides are empty: buttons, toggles, knobs and tooltips drawn with this look
// show nothing, and a tooltip gets empty bounds.
void VexoLookAndFeel::drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool, bool) {}
void VexoLookAndFeel::drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool, bool) {}
void VexoLookAndFeel::drawRotarySlider (juce::Graphics&, int, int, int, int, float, float, float, juce::Slider&) {}
juce::Rectangle<int> VexoLookAndFeel::getTooltipBounds (const juce::String&, juce::Point<int>, juce::Rectangle<int>) { return {}; }
void VexoLookAndFeel::drawTooltip (juce::Graphics&, const juce::String&, int, int) {}

} // namespace vexolund

VexolundKnobSlider::~VexolundKnobSlider() = default;
// Each handler only passes the event on to juce::Slider, so isDragging stays false and neither
// callback is ever called.
void VexolundKnobSlider::mouseEnter (const juce::MouseEvent& e) { juce::Slider::mouseEnter (e); }
void VexolundKnobSlider::mouseExit (const juce::MouseEvent& e) { juce::Slider::mouseExit (e); }
void VexolundKnobSlider::mouseDown (const juce::MouseEvent& e) { juce::Slider::mouseDown (e); }
void VexolundKnobSlider::mouseUp (const juce::MouseEvent& e) { juce::Slider::mouseUp (e); }
// A double click is passed on as a release, so the slider does not jump to its double-click value.
void VexolundKnobSlider::mouseDoubleClick (const juce::MouseEvent& e) { juce::Slider::mouseUp (e); }
