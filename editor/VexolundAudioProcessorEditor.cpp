/*
 * Builds and drives the plug-in panel. The constructor creates the look-and-feel, tooltip window,
 * meters, display, knobs, switches and preset buttons, binds the knobs and switches to the
 * processor's parameter tree, and starts a 33 ms timer. resized places everything by fractions of
 * the panel size and by lengths scaled from a 1280 px wide design. Each knob label shows either
 * the knob's name or its value; shouldShowKnobValue decides which, and the timer repaints when
 * that changes. A double-click opens a text field over the label; Return or focus loss commits it
 * as one host gesture, and Escape cancels it.
 */
#include "editor/VexolundAudioProcessorEditor.h"

#include "editor/JuceCompat.h"
#include "editor/VexolundPalette.h"
#include "processor/VexolundAudioProcessor.h"
#include "processor/VexolundParameters.h"

#include <cmath>

namespace ids = vexolund::ParamIds;

VexolundAudioProcessorEditor::VexolundAudioProcessorEditor (VexolundAudioProcessor& p)
    : juce::AudioProcessorEditor (p), audioProcessor (p)
{
    lookAndFeel = std::make_unique<vexolund::VexoLookAndFeel>();
    setLookAndFeel (lookAndFeel.get());

    // A child of the editor, so tips are drawn inside the panel with its look.
    tooltipWindow = std::make_unique<juce::TooltipWindow> (this, 650);

    valueEntryEditor.setMultiLine (false);
    valueEntryEditor.setJustification (juce::Justification::centred);
    // Fixed pixel size: the field has to stay legible at the smallest panel.
    valueEntryEditor.setFont (juce::Font (juce::FontOptions (11.5f).withStyle ("Bold")));
    valueEntryEditor.setColour (juce::TextEditor::textColourId, vexolund::palette::label.brighter (0.16f));
    valueEntryEditor.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xFF050F10));
    valueEntryEditor.setColour (juce::TextEditor::outlineColourId, vexolund::palette::brass.withAlpha (0.78f));
    valueEntryEditor.setColour (juce::TextEditor::focusedOutlineColourId, vexolund::palette::amber.withAlpha (0.9f));
    // At most 18 characters, limited to digits, sign, decimal point, percent, space and the
    // letters of dB in either case, so a unit can follow the number.
    valueEntryEditor.setInputRestrictions (18, "0123456789.+-% dBDb");
    valueEntryEditor.onReturnKey = [this] { commitPreciseEntry(); };
    valueEntryEditor.onEscapeKey = [this] { cancelPreciseEntry(); };
    valueEntryEditor.onFocusLost = [this]
    {
        // Closing an entry hides the field and so reports a focus loss of its
        // own; by then no entry is open and the report must not apply twice.
        if (preciseEntryKnob != nullptr)
            commitPreciseEntry();
    };
    // Hidden until beginPreciseEntry shows it.
    addChildComponent (valueEntryEditor);

    massDisplay = std::make_unique<vexolund::MassDisplay> (audioProcessor);
    inputMeter = std::make_unique<vexolund::SegmentMeter> (audioProcessor, true);
    outputMeter = std::make_unique<vexolund::SegmentMeter> (audioProcessor, false);
    addAndMakeVisible (*massDisplay);
    addAndMakeVisible (*inputMeter);
    addAndMakeVisible (*outputMeter);

    configureMacro (depthKnob, "DEPTH");
    configureMacro (weightKnob, "WEIGHT");
    configureMacro (biteKnob, "BITE");
    configureMacro (movementKnob, "MOVEMENT");
    configureMacro (mixKnob, "MIX");
    configureMacro (outputKnob, "OUTPUT");

    depthKnob.setTooltip ("Octave-down, level-following sub foundation.");
    weightKnob.setTooltip ("Low-mid weight and stereo harmonics.");
    biteKnob.setTooltip ("Upper-bass harmonics and edge.");
    movementKnob.setTooltip ("Envelope-reactive pitch and harmonic motion.");
    mixKnob.setTooltip ("Blend original and processed signal.");
    outputKnob.setTooltip ("Final output trim.");

    // Each switch flips its own state on click; the ButtonAttachment below passes that state to
    // its parameter.
    for (auto* toggle : { &monoLowsButton, &followButton, &driveButton, &killTrenchButton })
    {
        addAndMakeVisible (*toggle);
        toggle->setClickingTogglesState (true);
    }

    monoLowsButton.setTooltip ("Mono-sums the source low band.");
    followButton.setTooltip ("Track one octave below source. Off: fixed 55 Hz.");
    driveButton.setTooltip ("Wet-only final saturation.");
    killTrenchButton.setTooltip ("24 dB/oct high-pass at 20 Hz to remove infrasonic rumble.");

    for (auto* button :
         { &previousPresetButton, &nextPresetButton, &savePresetButton, &initPresetButton, &presetMenuButton })
        addAndMakeVisible (*button);

    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    auto& state = audioProcessor.apvts;

    // Each knob is bound to the parameter parameterIdFor picks for it; the attachment also gives
    // the knob that parameter's range and current value.
    for (auto* knob : { &depthKnob, &weightKnob, &biteKnob, &movementKnob, &mixKnob, &outputKnob })
        sliderAttachments.add (std::make_unique<SliderAttachment> (state, parameterIdFor (*knob), *knob));

    buttonAttachments[0] = std::make_unique<ButtonAttachment> (state, ids::monoLows, monoLowsButton);
    buttonAttachments[1] = std::make_unique<ButtonAttachment> (state, ids::follow, followButton);
    buttonAttachments[2] = std::make_unique<ButtonAttachment> (state, ids::drive, driveButton);
    buttonAttachments[3] = std::make_unique<ButtonAttachment> (state, ids::killTrench, killTrenchButton);

    previousPresetButton.onClick = [this] { loadRelativePreset (-1); };
    nextPresetButton.onClick = [this] { loadRelativePreset (+1); };
    savePresetButton.onClick = [this] { savePreset(); };
    initPresetButton.onClick = [this]
    {
        // Always the built-in first preset, even when a user file shadows it.
        audioProcessor.presetManager.loadFactoryPreset (vexolund::initialPresetName);
        // Repaints at once rather than waiting for the timer to notice the changed preset text.
        repaint();
    };
    presetMenuButton.onClick = [this] { showPresetMenu(); };
    addChildComponent (saveNotice);

    // Seeds the cached text so the timer repaints the header only when the preset text actually
    // changes.
    presetDisplayText = presetDisplay();

    // A corner resizer with 960 x 540 to 1920 x 1080 limits and a fixed 16:9 ratio keeps every
    // size a scale of the 1280 x 720 design that scaled() measures against.
    setResizable (true, true);
    setResizeLimits (960, 540, 1920, 1080);
    getConstrainer()->setFixedAspectRatio (1280.0 / 720.0);
    setSize (1280, 720);

    startTimer (33);
}

VexolundAudioProcessorEditor::~VexolundAudioProcessorEditor()
{
    // The look-and-feel is a member and goes after every child; dropping the
    // editor's own link first keeps the look-and-feel free of live users when
    // it is deleted.
    setLookAndFeel (nullptr);
}

//==============================================================================
int VexolundAudioProcessorEditor::scaled (float designLength) const
{
    // The scale comes from the width alone, as the fixed ratio makes the height follow; e.g. at
    // 960 px wide, scaled(55) = round(41.25) = 41.
    const float scale = (float) getWidth() / 1280.0f;
    return juce::roundToInt (designLength * scale);
}

void VexolundAudioProcessorEditor::resized()
{
    const int width = getWidth();
    const int height = getHeight();
    const auto fractionOfHeight = [height] (float f) { return (int) (f * (float) height); };
    const auto fractionOfWidth = [width] (float f) { return (int) (f * (float) width); };
    const auto R = [this] (float length) { return scaled (length); };

    // At 1280 x 720: top = 144, meters 302 tall, knob row at y = 468, switch column at x = 921
    // (the casts truncate).
    const int top = fractionOfHeight (0.2f);
    const int meterHeight = fractionOfHeight (0.42f);
    const int knobRowY = fractionOfHeight (0.65f);
    const int switchX = fractionOfWidth (0.72f);

    inputMeter->setBounds (R (28), top, R (106), meterHeight);
    // The output meter mirrors the input meter's 28 px margin, measured from the right edge.
    outputMeter->setBounds (width - R (28) - R (106), top, R (106), meterHeight);
    const int displayX = R (28) + R (106) + R (26);
    // The display fills the space between the meters with 26 px gaps; at 1280 px wide, displayX =
    // 160 and the display is 960 wide.
    massDisplay->setBounds (displayX, top, width - 2 * displayX, meterHeight);

    const int knobSize = R (182);
    const int knobRowX = R (28) + R (20);
    // The room for spreading four knobs between the row start and a 25 px gap before the switches;
    // at 1280 it is 921 - 25 - 48 - 182 = 666, placing knobs at 48, 270, 492 and 714, the last
    // ending at 896. At 0 all four stack at the row start.
    const int freeWidth = juce::jmax (0, switchX - R (25) - knobRowX - knobSize);
    VexolundKnobSlider* macroKnobs[] = { &depthKnob, &weightKnob, &biteKnob, &movementKnob };
    for (int i = 0; i < 4; ++i)
        macroKnobs[i]->setBounds (knobRowX + (i * freeWidth) / 3, knobRowY, knobSize, knobSize);

    juce::ToggleButton* toggles[] = { &monoLowsButton, &followButton, &driveButton, &killTrenchButton };
    for (int i = 0; i < 4; ++i)
        toggles[i]->setBounds (switchX + i * (R (55) + R (10)), knobRowY + R (6), R (55), R (126));

    // MIX and OUTPUT sit 150 px below the knob row top, under the switches, 96 px apart.
    mixKnob.setBounds (switchX, knobRowY + R (150), R (80), R (58));
    outputKnob.setBounds (switchX + R (96), knobRowY + R (150), R (80), R (58));

    // The preset buttons frame the preset window painted from 0.39 W to
    // 0.69 W; the window's edges are rounded like the painted ones.
    const int windowX = (int) std::roundf (0.39f * (float) width);
    // At 1280 the window runs from x = 499 to 883, 384 wide.
    const int windowWidth = (int) std::roundf (0.3f * (float) width);
    const int buttonSize = R (36);
    const int gap = R (18);
    // Centres the 36 px buttons in a 39 px band starting at 26; the 3 px difference halves to 1 by
    // integer division, so at 1280 buttonY = 27.
    const int buttonY = R (26) + (R (39) - R (36)) / 2;

    previousPresetButton.setBounds (windowX - gap - buttonSize, buttonY, buttonSize, buttonSize);
    nextPresetButton.setBounds (windowX + windowWidth + gap, buttonY, buttonSize, buttonSize);
    // At 1280 the previous button is at 445 and next at 901, so the actions start at 955: SAVE
    // 955, INIT 1019, the menu button 1083.
    const int actionsX = nextPresetButton.getRight() + gap;
    savePresetButton.setBounds (actionsX, buttonY, R (56), buttonSize);
    initPresetButton.setBounds (actionsX + R (64), buttonY, R (56), buttonSize);
    presetMenuButton.setBounds (actionsX + R (128), buttonY, R (48), buttonSize);

    // Under the preset window and its arrows, in the header band.
    saveNotice.setBounds (previousPresetButton.getX(),
                          previousPresetButton.getBottom() + R (10),
                          nextPresetButton.getRight() - previousPresetButton.getX(),
                          R (40));

    // Keeps an open entry field over its knob's label after a resize.
    if (preciseEntryKnob != nullptr)
        valueEntryEditor.setBounds (labelBoundsFor (*preciseEntryKnob));
}

void VexolundAudioProcessorEditor::timerCallback()
{
    // Analysis is updated before the display repaints, so each repaint draws the newest data.
    massDisplay->updateAnalysis();
    massDisplay->repaint();
    inputMeter->repaint();
    outputMeter->repaint();

    const auto text = presetDisplay();
    // Only the header band, the top 17% of the height (122 px at 720), is repainted when the
    // preset text changes.
    if (text != presetDisplayText)
    {
        presetDisplayText = text;
        repaint (0, 0, getWidth(), (int) (0.17f * (float) getHeight()));
    }

    // Nothing marks the end of a value flash; the label goes back to the
    // knob's name with this whole repaint once no knob shows its value.
    const bool shown = shouldShowKnobValue (depthKnob) || shouldShowKnobValue (weightKnob)
                       || shouldShowKnobValue (biteKnob) || shouldShowKnobValue (movementKnob)
                       || shouldShowKnobValue (mixKnob) || shouldShowKnobValue (outputKnob);
    if (shown != anyKnobValueShown)
    {
        anyKnobValueShown = shown;
        repaint();
    }
}

//==============================================================================
// Knob read-outs and precise entry.

void VexolundAudioProcessorEditor::configureMacro (VexolundKnobSlider& knob, const juce::String& name)
{
    knob.setName (name);
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // 288 degrees clockwise through the top, from 216 to 504 degrees.
    knob.setRotaryParameters (juce::MathConstants<float>::pi * 1.2f, juce::MathConstants<float>::pi * 2.8f, true);
    knob.setColour (juce::Slider::textBoxTextColourId, vexolund::palette::label);
    // The knob reports press, release and double-click through its own callbacks, which route into
    // the editor's read-out and precise-entry code.
    knob.onInteractionChanged = [this] (VexolundKnobSlider& k, bool released) { handleKnobInteraction (k, released); };
    knob.onDoubleClick = [this] (VexolundKnobSlider& k) { beginPreciseEntry (k); };
    // Captures the knob by reference; it is an editor member, so it lives as long as this
    // callback.
    knob.onValueChange = [this, &knob] { handleKnobValueChange (knob); };
    addAndMakeVisible (knob);
}

bool VexolundAudioProcessorEditor::isMacroKnob (const VexolundKnobSlider& knob) const
{
    // Only the four large knobs count; MIX and OUTPUT get labels above them instead.
    return &knob == &depthKnob || &knob == &weightKnob || &knob == &biteKnob || &knob == &movementKnob;
}

const char* VexolundAudioProcessorEditor::parameterIdFor (const VexolundKnobSlider& knob) const
{
    if (&knob == &depthKnob)
        return ids::sub;
    if (&knob == &weightKnob)
        return ids::body;
    if (&knob == &biteKnob)
        return ids::bite;
    if (&knob == &movementKnob)
        return ids::movement;
    if (&knob == &mixKnob)
        return ids::mix;
    // Any knob not matched above, including outputKnob, maps to the output parameter.
    return ids::output;
}

// Macro labels sit 10 px below the knob and are 16 px tall; MIX and OUTPUT labels sit 17 px above
// and are 14 px tall. At 1280 the DEPTH label is at (48, 660), 182 x 16.
juce::Rectangle<int> VexolundAudioProcessorEditor::labelBoundsFor (const VexolundKnobSlider& knob) const
{
    const auto b = knob.getBounds();
    if (isMacroKnob (knob))
        return { b.getX(), b.getBottom() + scaled (10), b.getWidth(), scaled (16) };
    return { b.getX(), b.getY() - scaled (17), b.getWidth(), scaled (14) };
}

bool VexolundAudioProcessorEditor::shouldShowKnobValue (const VexolundKnobSlider& knob) const
{
    // An open entry, a drag, or the pointer over the knob or any child of it shows the value.
    if (&knob == preciseEntryKnob || knob.isDragging || knob.isMouseOver (true))
        return true;
    // Only the most recently released knob flashes; opening or closing an entry clears
    // lastReleasedKnob.
    return &knob == lastReleasedKnob && juce::Time::getMillisecondCounter() < valueFlashUntilMs;
}

juce::String VexolundAudioProcessorEditor::formatKnobValue (const VexolundKnobSlider& knob) const
{
    const double value = knob.getValue();
    // One decimal place in dB, e.g. -6 shows as "-6.0 dB".
    if (&knob == &outputKnob)
        return juce::String (value, 1) + " dB";
    // The other knobs hold fractions shown as whole percentages, e.g. 0.374 shows as 37%.
    return juce::String ((long long) std::round (value * 100.0)) + "%";
}

void VexolundAudioProcessorEditor::handleKnobInteraction (VexolundKnobSlider& knob, bool released)
{
    if (released)
    {
        lastReleasedKnob = &knob;
        // The flash lasts 1000 ms; the timer notices when it ends and repaints.
        valueFlashUntilMs = juce::Time::getMillisecondCounter() + 1000u;
    }
    // Repaints just the label, on press and release alike.
    repaint (labelBoundsFor (knob));
}

void VexolundAudioProcessorEditor::handleKnobValueChange (VexolundKnobSlider& knob)
{
    // A knob showing its name (a preset load, a host change) needs no repaint.
    if (shouldShowKnobValue (knob))
        repaint (labelBoundsFor (knob));
}

void VexolundAudioProcessorEditor::beginPreciseEntry (VexolundKnobSlider& knob)
{
    // Opening on a different knob commits the old entry first. Double-clicking the same knob
    // reopens it with the knob's current value, dropping any typed text.
    if (preciseEntryKnob != nullptr && preciseEntryKnob != &knob)
        commitPreciseEntry();

    preciseEntryKnob = &knob;
    // Clears any flash, so only the open entry decides what the label shows.
    lastReleasedKnob = nullptr;
    valueFlashUntilMs = 0;

    // Starts with the formatted value, e.g. "37%" or "-6.0 dB", which selectAll then marks so
    // typing replaces it.
    valueEntryEditor.setText (formatKnobValue (knob), false);
    valueEntryEditor.setBounds (labelBoundsFor (knob));
    valueEntryEditor.setVisible (true);
    // The field must hold focus, because losing it is what commits the entry.
    valueEntryEditor.grabKeyboardFocus();
    valueEntryEditor.selectAll();
    repaint (labelBoundsFor (knob));
}

void VexolundAudioProcessorEditor::commitPreciseEntry()
{
    // Kept in a local because preciseEntryKnob is cleared before the final repaint still needs the
    // knob.
    auto* knob = preciseEntryKnob;
    if (knob == nullptr)
        return;

    const auto text = valueEntryEditor.getText().trim();
    // Text without any digit, empty text included, closes the entry and leaves the value as it
    // was.
    if (text.containsAnyOf ("0123456789"))
    {
        // The number at the start of the text; a unit after it is ignored.
        double value = text.getDoubleValue();

        // Up to 1 is a fraction, above it (or with a percent sign) a
        // percentage. OUTPUT is always read in dB.
        if (knob != &outputKnob && (text.containsChar ('%') || std::abs (value) > 1.0))
            value *= 0.01;

        // E.g. "0.5" stays 0.5, "50" and "50%" become 0.5, "0.5%" becomes 0.005, and "-3 dB" on
        // OUTPUT stays -3; the result is then clamped to the knob's minimum and maximum.
        value = value < knob->getMinimum() ? knob->getMinimum() : juce::jmin (value, knob->getMaximum());

        // One complete gesture with a single value, as a host expects.
        if (auto* parameter = audioProcessor.apvts.getParameter (parameterIdFor (*knob)))
        {
            parameter->beginChangeGesture();
            // convertTo0to1 maps the value from the parameter's range to the normalised 0..1 form
            // that is sent to the host.
            parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) value));
            parameter->endChangeGesture();
        }

        // dontSendNotification keeps the slider's listeners, the attachment among them, from
        // reporting a second change for the value just sent.
        knob->setValue (value, juce::dontSendNotification);
    }

    // Cleared before the field is hidden, so the focus loss that hiding causes finds no entry open
    // and does not commit again.
    preciseEntryKnob = nullptr;
    lastReleasedKnob = nullptr;
    valueEntryEditor.setVisible (false);
    repaint (labelBoundsFor (*knob));
}

void VexolundAudioProcessorEditor::cancelPreciseEntry()
{
    // The same closing steps as commitPreciseEntry, without changing the value.
    auto* knob = preciseEntryKnob;
    if (knob == nullptr)
        return;

    preciseEntryKnob = nullptr;
    lastReleasedKnob = nullptr;
    valueEntryEditor.setVisible (false);
    repaint (labelBoundsFor (*knob));
}
