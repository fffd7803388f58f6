#pragma once

// A processor in a temporary HOME, with shortcuts for reading and setting
// parameters and taking its host state.

#include "support/TestHelpers.h"

#include <gtest/gtest.h>

namespace vexotest
{
class ProcessorStateTest : public ::testing::Test
{
protected:
    float value (const char* id) const { return processor.apvts.getRawParameterValue (id)->load(); }

    void set (const char* id, float v)
    {
        auto* p = processor.apvts.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (v));
    }

    juce::MemoryBlock hostState()
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return block;
    }

    ScopedTempHome home;
    VexolundAudioProcessor processor;
    VexolundPresetManager& presets = processor.presetManager;
};
} // namespace vexotest
