/*
 * Keeps a one-line notice and its OK button: show stores the text, raises the box and repaints it,
 * and the button's click hides it again. Paint and resized size everything from the box's height,
 * so it scales with whatever bounds the editor gives it.
 */
#include "editor/NoticeBox.h"

#include "editor/JuceCompat.h"
#include "editor/VexolundPalette.h"

namespace vexolund
{
NoticeBox::NoticeBox()
{
    addAndMakeVisible (okButton);
    okButton.onClick = [this] { setVisible (false); };
    setVisible (false);
}

void NoticeBox::show (const juce::String& text)
{
    message = text;
    setVisible (true);
    // Passing false raises the box above its siblings without taking keyboard focus.
    toFront (false);
    repaint();
}

void NoticeBox::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat().reduced (1.0f);
    g.setColour (juce::Colour (0xF0050C0D));
    g.fillRoundedRectangle (bounds, 5.0f);
    g.setColour (palette::amber);
    g.drawRoundedRectangle (bounds, 5.0f, 1.5f);

    // The text stops at the button's left edge, with a third of the height as side margin. On its
    // single line it may squeeze to 80 % width before it is cut short.
    const auto textArea = getLocalBounds().withRight (okButton.getX()).reduced (getHeight() / 3, 0);
    g.setColour (palette::label);
    g.setFont (juce::FontOptions ((float) getHeight() * 0.42f));
    g.drawFittedText (message, textArea, juce::Justification::centredLeft, 1, 0.8f);
}

void NoticeBox::resized()
{
    const int h = getHeight();
    const int buttonHeight = juce::roundToInt ((float) h * 0.62f);
    const int buttonWidth = juce::roundToInt ((float) h * 1.3f);
    // The button sits vertically centred, with the same gap to the right edge as to the top.
    okButton.setBounds (
        getWidth() - buttonWidth - (h - buttonHeight) / 2, (h - buttonHeight) / 2, buttonWidth, buttonHeight);
}
} // namespace vexolund
