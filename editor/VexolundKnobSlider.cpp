#include "editor/VexolundKnobSlider.h"

// The slider's own handlers run first, so the owner sees the final value and
// state when it is told. isDragging is raised before the slider handles a press
// and lowered only after it has handled the release, so every notification the
// slider sends while doing so (drag start, value change, drag end) finds the
// knob dragged.

VexolundKnobSlider::~VexolundKnobSlider() = default;

void VexolundKnobSlider::mouseEnter (const juce::MouseEvent& e)
{
    juce::Slider::mouseEnter (e);

    if (onInteractionChanged)
        onInteractionChanged (*this, false);
}

void VexolundKnobSlider::mouseExit (const juce::MouseEvent& e)
{
    juce::Slider::mouseExit (e);

    if (onInteractionChanged)
        onInteractionChanged (*this, false);
}

void VexolundKnobSlider::mouseDown (const juce::MouseEvent& e)
{
    isDragging = true;
    juce::Slider::mouseDown (e);

    if (onInteractionChanged)
        onInteractionChanged (*this, false);
}

void VexolundKnobSlider::mouseUp (const juce::MouseEvent& e)
{
    juce::Slider::mouseUp (e);
    isDragging = false;

    if (onInteractionChanged)
        onInteractionChanged (*this, true);
}

void VexolundKnobSlider::mouseDoubleClick (const juce::MouseEvent& e)
{
    // A double click opens precise entry, so it must not move the value: it is
    // handled as one more release (closing any open drag gesture) instead of the
    // slider's jump to its double-click return value.
    juce::Slider::mouseUp (e);
    isDragging = false;

    if (onDoubleClick)
        onDoubleClick (*this);
}
