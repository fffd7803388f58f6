#pragma once

#include "editor/MassDisplay.h"
#include "editor/NoticeBox.h"
#include "editor/SegmentMeter.h"
#include "editor/VexoLookAndFeel.h"
#include "editor/VexolundKnobSlider.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>
#include <memory>

class VexolundAudioProcessor;

// The plug-in's panel: one resizable 16:9 hardware-style face with the four
// macro knobs, the four switches, MIX and OUTPUT, the level meters, the MASS
// display and the preset bar. Everything here runs on the message thread.
//
// The implementation is split by concern:
//   VexolundAudioProcessorEditor.cpp          frame, layout, timer tick, knob read-outs and precise entry
//   VexolundAudioProcessorEditorPresetBar.cpp preset text, previous/next, menu, SAVE and INIT
//   VexolundAudioProcessorEditorPainting.cpp  the panel's own drawing
class VexolundAudioProcessorEditor : public juce::AudioProcessorEditor, private juce::Timer
{
public:
    explicit VexolundAudioProcessorEditor (VexolundAudioProcessor& p);
    ~VexolundAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;

    // Preset bar: the text in the preset window ("03  SMALL SPEAKER *"),
    // stepping through the list with wrap-around, and the preset menu.
    juce::String presetDisplay() const;
    void loadRelativePreset (int step);
    void showPresetMenu();

    // SAVE: writes the current preset's file, or says in the panel why it
    // was not saved (the modified marker then stays).
    void savePreset();

private:
    void timerCallback() override;

    // Knob read-outs and precise entry.
    void configureMacro (VexolundKnobSlider& knob, const juce::String& name);
    juce::Rectangle<int> labelBoundsFor (const VexolundKnobSlider& knob) const;
    bool shouldShowKnobValue (const VexolundKnobSlider& knob) const;
    juce::String formatKnobValue (const VexolundKnobSlider& knob) const;
    void commitPreciseEntry();
    void cancelPreciseEntry();
    void handleKnobInteraction (VexolundKnobSlider& knob, bool released);
    void beginPreciseEntry (VexolundKnobSlider& knob);
    void handleKnobValueChange (VexolundKnobSlider& knob);
    bool isMacroKnob (const VexolundKnobSlider& knob) const;
    const char* parameterIdFor (const VexolundKnobSlider& knob) const;
    int scaled (float designLength) const;

    // Preset menu: the menu for a list of names, and the result callback,
    // which keeps its own copy of that list and outlives nothing: a result
    // that arrives after the editor is gone is dropped.
    juce::PopupMenu createPresetMenu (const juce::StringArray& names, const juce::String& current) const;
    std::function<void (int)> presetMenuCallback (const juce::StringArray& names);
    void handlePresetMenuResult (int result, const juce::StringArray& names);

    VexolundAudioProcessor& audioProcessor;

    // Declared before every component so that it is destroyed after all of them.
    std::unique_ptr<vexolund::VexoLookAndFeel> lookAndFeel;
    std::unique_ptr<juce::TooltipWindow> tooltipWindow;

    std::unique_ptr<vexolund::MassDisplay> massDisplay;
    std::unique_ptr<vexolund::SegmentMeter> inputMeter;
    std::unique_ptr<vexolund::SegmentMeter> outputMeter;

    VexolundKnobSlider depthKnob, weightKnob, biteKnob, movementKnob, mixKnob, outputKnob;

    juce::ToggleButton monoLowsButton { "MONO LOWS" };
    juce::ToggleButton followButton { "FOLLOW" };
    juce::ToggleButton driveButton { "DRIVE" };
    juce::ToggleButton killTrenchButton { "KILL TRENCH" };

    juce::TextButton previousPresetButton { "<" };
    juce::TextButton nextPresetButton { ">" };
    juce::TextButton savePresetButton { "SAVE" };
    juce::TextButton initPresetButton { "INIT" };
    juce::TextButton presetMenuButton { "..." };

    juce::OwnedArray<juce::AudioProcessorValueTreeState::SliderAttachment> sliderAttachments;
    std::array<std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>, 4> buttonAttachments;

    vexolund::NoticeBox saveNotice;

    juce::TextEditor valueEntryEditor;
    VexolundKnobSlider* preciseEntryKnob = nullptr;
    VexolundKnobSlider* lastReleasedKnob = nullptr;
    juce::uint32 valueFlashUntilMs = 0;
    bool anyKnobValueShown = false;
    juce::String presetDisplayText;

    friend struct VexolundEditorTestAccess;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VexolundAudioProcessorEditor)
};
