#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vexolund
{
// A one-line message inside the panel with an "OK" button that closes it:
// how the panel tells the user that something they asked for did not
// happen (a preset that could not be saved). A child of the editor rather
// than a window of its own, so it needs no window system and cannot be lost
// behind the panel. Hidden until shown.
class NoticeBox : public juce::Component
{
public:
    NoticeBox();

    // Shows the text, on top of the panel's other children, until "OK".
    void show (const juce::String& text);
    const juce::String& getText() const noexcept { return message; }

    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::TextButton okButton { "OK" };

private:
    juce::String message;
};
} // namespace vexolund
