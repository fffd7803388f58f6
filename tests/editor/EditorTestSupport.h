#pragma once

// Shared pieces of the editor suite: a reach into the editor's private
// members, a fixture with a processor and its editor in a temporary home,
// a message pump, a recorder of repaint requests and pixel helpers.

#include "editor/VexolundAudioProcessorEditor.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace juce
{
// JUCE's own dispatch of one queued message; the test build has no modal
// loops, so this is how posted messages (the text field's Return, Escape and
// focus-loss reports) are delivered in order.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

struct VexolundEditorTestAccess
{
    using Editor = VexolundAudioProcessorEditor;

    // Every laid-out child by its member name.
    static juce::Component& child (Editor& e, const std::string& member)
    {
        const std::map<std::string, juce::Component*> children {
            { "inputMeter", e.inputMeter.get() },
            { "outputMeter", e.outputMeter.get() },
            { "massDisplay", e.massDisplay.get() },
            { "depthKnob", &e.depthKnob },
            { "weightKnob", &e.weightKnob },
            { "biteKnob", &e.biteKnob },
            { "movementKnob", &e.movementKnob },
            { "mixKnob", &e.mixKnob },
            { "outputKnob", &e.outputKnob },
            { "monoLowsButton", &e.monoLowsButton },
            { "followButton", &e.followButton },
            { "driveButton", &e.driveButton },
            { "killTrenchButton", &e.killTrenchButton },
            { "previousPresetButton", &e.previousPresetButton },
            { "nextPresetButton", &e.nextPresetButton },
            { "savePresetButton", &e.savePresetButton },
            { "initPresetButton", &e.initPresetButton },
            { "presetMenuButton", &e.presetMenuButton },
            { "saveNotice", &e.saveNotice },
        };
        return *children.at (member);
    }

    static VexolundKnobSlider& knob (Editor& e, const std::string& member)
    {
        return dynamic_cast<VexolundKnobSlider&> (child (e, member));
    }

    static juce::Button& button (Editor& e, const std::string& member)
    {
        return dynamic_cast<juce::Button&> (child (e, member));
    }

    static juce::TextEditor& entryField (Editor& e) { return e.valueEntryEditor; }
    static vexolund::NoticeBox& saveNotice (Editor& e) { return e.saveNotice; }
    static VexolundKnobSlider* preciseEntryKnob (Editor& e) { return e.preciseEntryKnob; }
    static juce::uint32& valueFlashUntilMs (Editor& e) { return e.valueFlashUntilMs; }
    static void tick (Editor& e) { e.timerCallback(); }
    static bool isTimerRunning (Editor& e) { return e.isTimerRunning(); }
    static int timerInterval (Editor& e) { return e.getTimerInterval(); }

    static juce::Rectangle<int> labelBounds (Editor& e, const VexolundKnobSlider& k) { return e.labelBoundsFor (k); }
    static bool showsValue (Editor& e, const VexolundKnobSlider& k) { return e.shouldShowKnobValue (k); }
    static juce::String formatted (Editor& e, const VexolundKnobSlider& k) { return e.formatKnobValue (k); }

    static juce::PopupMenu presetMenu (Editor& e, const juce::StringArray& names, const juce::String& current)
    {
        return e.createPresetMenu (names, current);
    }

    static std::function<void (int)> presetMenuCallback (Editor& e, const juce::StringArray& names)
    {
        return e.presetMenuCallback (names);
    }
};

namespace vexotest
{
using Access = VexolundEditorTestAccess;

// Delivers every message already queued (and any that those post).
inline void deliverPostedMessages()
{
    while (juce::dispatchNextMessageOnSystemQueue (true))
    {
    }
}

// Records the repaint requests that reach the editor: its own whole and
// partial repaints, and its children's, in the editor's coordinates.
class RepaintRecorder : public juce::CachedComponentImage
{
public:
    // A whole-editor repaint is recorded as an empty rectangle, which no
    // partial repaint can be (empty ones are dropped before they get here).
    static juce::Rectangle<int> wholeEditor() { return {}; }

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        areas.push_back (wholeEditor());
        return true;
    }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        areas.push_back (area);
        return true;
    }
    void releaseResources() override {}

    int count (juce::Rectangle<int> area) const { return (int) std::count (areas.begin(), areas.end(), area); }

    std::vector<juce::Rectangle<int>> areas;
};

// A processor and its editor in a temporary home; the editor is destroyed
// first, as the standalone window does.
class EditorFixture : public ::testing::Test
{
protected:
    void TearDown() override { editor.reset(); }

    VexolundKnobSlider& knob (const std::string& member) { return Access::knob (*editor, member); }
    juce::Component& child (const std::string& member) { return Access::child (*editor, member); }
    juce::TextEditor& field() { return Access::entryField (*editor); }

    float value (const char* id) const { return processor.apvts.getRawParameterValue (id)->load(); }

    void set (const char* id, float v)
    {
        auto* p = processor.apvts.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (v));
    }

    // Starts recording repaint requests; the editor has to be visible for
    // them to be raised at all.
    RepaintRecorder& recordRepaints()
    {
        auto* recorder = new RepaintRecorder();
        editor->setVisible (true);
        editor->setCachedComponentImage (recorder);
        recorder->areas.clear(); // installing it repaints the editor once
        return *recorder;
    }

    juce::Image render() { return editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f); }

    ScopedTempHome home;
    VexolundAudioProcessor processor;
    std::unique_ptr<VexolundAudioProcessorEditor> editor { std::make_unique<VexolundAudioProcessorEditor> (processor) };
};

// The three sizes every size-dependent behaviour is checked at: both resize
// limits and the first size.
inline const std::vector<juce::Point<int>>& editorSizes()
{
    static const std::vector<juce::Point<int>> sizes { { 960, 540 }, { 1280, 720 }, { 1920, 1080 } };
    return sizes;
}

inline juce::String sizeName (juce::Point<int> size) { return juce::String (size.x) + "x" + juce::String (size.y); }
} // namespace vexotest
