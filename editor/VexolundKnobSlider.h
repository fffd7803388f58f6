#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The control behind every knob: a juce::Slider that reports pointer
// interactions to its owner and knows whether a button is held on it.
class VexolundKnobSlider : public juce::Slider
{
public:
    VexolundKnobSlider() = default;
    ~VexolundKnobSlider() override;

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;

    std::function<void (VexolundKnobSlider& knob, bool released)> onInteractionChanged;
    std::function<void (VexolundKnobSlider& knob)> onDoubleClick;
    bool isDragging = false;
};
