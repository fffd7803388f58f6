/*
 * Checks what a host learns from VexolundAudioProcessor: the parameters with their IDs, names,
 * ranges, defaults and texts, the fixed answers about MIDI, latency and buses, the single program,
 * the accepted bus layouts, and the form of the saved state tree. The parameter table holds the
 * expectations: the first test walks it in host order, and the state tests look rows up by id.
 * Each test gets a fresh processor from the ProcessorParameters fixture, built alongside a
 * vexotest::ScopedTempHome.
 */
#include "processor/VexolundAudioProcessor.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

namespace
{
// One row per parameter, as the host should see it.
struct ParameterRow
{
    const char* id;
    const char* name;
    // True for the on/off parameters, which the first test expects to be AudioParameterBool; their
    // step of 1 leaves only 0 and 1.
    bool isSwitch;
    // In plain units: output runs from -18 to 12 dB in steps of 0.1, and every other continuous
    // parameter runs from 0 to 1 in steps of 0.001.
    float start, end, step, defaultValue;
    const char* label;
    // The text getCurrentValueAsText gives at the default: as many decimals as the step has, or On
    // and Off for switches.
    const char* defaultText;
};

// Host order: the position in this table is the host index.
const ParameterRow parameterTable[] = {
    { "sub", "Depth", false, 0.0f, 1.0f, 0.001f, 0.45f, "", "0.450" },
    { "body", "Weight", false, 0.0f, 1.0f, 0.001f, 0.35f, "", "0.350" },
    { "bite", "Bite", false, 0.0f, 1.0f, 0.001f, 0.2f, "", "0.200" },
    { "movement", "Movement", false, 0.0f, 1.0f, 0.001f, 0.15f, "", "0.150" },
    { "monoLows", "Mono lows", true, 0.0f, 1.0f, 1.0f, 1.0f, "", "On" },
    { "follow", "Follow", true, 0.0f, 1.0f, 1.0f, 1.0f, "", "On" },
    { "drive", "Drive", true, 0.0f, 1.0f, 1.0f, 0.0f, "", "Off" },
    { "killTrench", "Kill trench", true, 0.0f, 1.0f, 1.0f, 0.0f, "", "Off" },
    { "mix", "Mix", false, 0.0f, 1.0f, 0.001f, 1.0f, "", "1.000" },
    { "output", "Output", false, -18.0f, 12.0f, 0.1f, 0.0f, "dB", "0.0" },
};

class ProcessorParameters : public ::testing::Test
{
protected:
    // Declared before processor, so it is constructed first and destroyed last.
    vexotest::ScopedTempHome home;
    VexolundAudioProcessor processor;
};
} // namespace

TEST_F (ProcessorParameters, HostSeesTheTenParametersInOrderWithTheirRangesAndDefaults)
{
    const auto& params = processor.getParameters();
    // ASSERT, not EXPECT, so a list of another length stops the test before the loop indexes past
    // the table.
    ASSERT_EQ (params.size(), (int) std::size (parameterTable));

    for (int i = 0; i < params.size(); ++i)
    {
        const auto& row = parameterTable[i];
        SCOPED_TRACE (row.id);
        // Every parameter must be a RangedAudioParameter; a null cast ends this test before the
        // pointer is used.
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (ranged, nullptr);

        EXPECT_EQ (ranged->getParameterID(), row.id);
        EXPECT_EQ (ranged->getVersionHint(), 1);
        // getName takes a maximum length, and 100 is long enough that no name is shortened.
        EXPECT_EQ (ranged->getName (100), row.name);
        EXPECT_EQ (ranged->getLabel(), row.label);
        // Looking the id up in the tree must give the very object the host list holds at this
        // index.
        EXPECT_EQ (processor.apvts.getParameter (row.id), ranged);

        const auto& range = ranged->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, row.start);
        EXPECT_FLOAT_EQ (range.end, row.end);
        EXPECT_FLOAT_EQ (range.interval, row.step);
        // A skew of 1 maps the normalised value linearly onto the range.
        EXPECT_FLOAT_EQ (range.skew, 1.0f);

        // The framework snaps values to the step, which may move the last bit.
        EXPECT_FLOAT_EQ (ranged->convertFrom0to1 (ranged->getDefaultValue()), row.defaultValue);
        // The raw atomic value that the audio side reads must start at the same default.
        EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue (row.id)->load(), row.defaultValue);
        EXPECT_EQ (ranged->getCurrentValueAsText(), row.defaultText);
        EXPECT_EQ (row.isSwitch, dynamic_cast<juce::AudioParameterBool*> (ranged) != nullptr);
        EXPECT_TRUE (ranged->isAutomatable());
        EXPECT_FALSE (ranged->isMetaParameter());
    }
}

TEST_F (ProcessorParameters, TextShowsTheDecimalsOfTheStep)
{
    auto* output = processor.apvts.getParameter ("output");
    // convertTo0to1 maps -2.5 dB to (-2.5 + 18) / 30 ≈ 0.517, and the text keeps the one decimal
    // of the 0.1 step.
    output->setValueNotifyingHost (output->convertTo0to1 (-2.5f));
    EXPECT_EQ (output->getCurrentValueAsText(), "-2.5");

    auto* mix = processor.apvts.getParameter ("mix");
    // On a 0 to 1 range the normalised value is 0.457 itself, shown with the three decimals of the
    // 0.001 step.
    mix->setValueNotifyingHost (mix->convertTo0to1 (0.457f));
    EXPECT_EQ (mix->getCurrentValueAsText(), "0.457");

    auto* drive = processor.apvts.getParameter ("drive");
    drive->setValueNotifyingHost (1.0f);
    EXPECT_EQ (drive->getCurrentValueAsText(), "On");
}

TEST_F (ProcessorParameters, FixedAnswersToTheHost)
{
    // Answers that do not depend on any parameter: no MIDI, no tail or latency, an editor, and one
    // stereo input bus and one stereo output bus.
    EXPECT_EQ (processor.getName(), "Vexolund");
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getLatencySamples(), 0);
    EXPECT_EQ (processor.getBusCount (true), 1);
    EXPECT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getMainBusNumInputChannels(), 2);
    EXPECT_EQ (processor.getMainBusNumOutputChannels(), 2);
}

TEST_F (ProcessorParameters, OneUnnamedProgramThatNothingChanges)
{
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "");

    auto before = processor.apvts.copyState();
    // Program 3 does not exist and program 0 is the only one; the test expects both calls to leave
    // the program index, its name and the whole state tree unchanged.
    processor.setCurrentProgram (3);
    processor.changeProgramName (0, "Renamed");
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "");
    EXPECT_TRUE (processor.apvts.copyState().isEquivalentTo (before));
}

TEST_F (ProcessorParameters, LayoutCheckAcceptsOnlyEqualMonoOrStereo)
{
    using Set = juce::AudioChannelSet;
    struct Case
    {
        Set in, out;
        bool accepted;
    };

    // Equal mono or equal stereo on both sides is accepted; mismatched widths, a disabled bus and
    // 5.1 are refused.
    const Case cases[] = {
        { Set::stereo(), Set::stereo(), true },      { Set::mono(), Set::mono(), true },
        { Set::mono(), Set::stereo(), false },       { Set::stereo(), Set::mono(), false },
        { Set::disabled(), Set::stereo(), false },   { Set::create5point1(), Set::create5point1(), false },
        { Set::disabled(), Set::disabled(), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.in.getDescription() + " -> " + c.out.getDescription());
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.accepted);
    }
}

TEST_F (ProcessorParameters, StateTreeHoldsTenParamChildrenInCodePointOrder)
{
    const auto state = processor.apvts.copyState();
    // The root is typed Vexolund and carries no properties of its own; every value lives in a
    // PARAM child.
    EXPECT_EQ (state.getType().toString(), "Vexolund");
    EXPECT_EQ (state.getNumProperties(), 0);

    // Code-point order, not host order: killTrench comes after follow, and mix comes before
    // monoLows because i sorts before o.
    const char* expectedOrder[] = { "bite", "body",     "drive",    "follow", "killTrench",
                                    "mix",  "monoLows", "movement", "output", "sub" };
    ASSERT_EQ (state.getNumChildren(), 10);

    for (int i = 0; i < 10; ++i)
    {
        const auto child = state.getChild (i);
        EXPECT_EQ (child.getType().toString(), "PARAM");
        // Each child lists id before value.
        EXPECT_EQ (child.getPropertyName (0).toString(), "id");
        EXPECT_EQ (child.getPropertyName (1).toString(), "value");
        EXPECT_EQ (child["id"].toString(), expectedOrder[i]);

        // Finds the table row for this id to read its default; every id in expectedOrder is in the
        // table, so the end iterator is never dereferenced.
        const auto& row = *std::find_if (std::begin (parameterTable),
                                         std::end (parameterTable),
                                         [&] (const auto& r) { return juce::String (r.id) == expectedOrder[i]; });
        // The tree stores the value as a double, which is narrowed to float for the comparison.
        EXPECT_FLOAT_EQ ((float) (double) child["value"], row.defaultValue) << expectedOrder[i];
    }
}

TEST_F (ProcessorParameters, ReplacingTheStateBindsChildrenByIdAndDefaultsTheRest)
{
    // Both are moved away from their defaults, so the test can see the replaced state reset them.
    processor.apvts.getParameter ("drive")->setValueNotifyingHost (1.0f);
    processor.apvts.getParameter ("mix")->setValueNotifyingHost (0.25f);

    juce::ValueTree tree ("Vexolund");
    tree.appendChild (juce::ValueTree ("PARAM", { { "id", "mix" } }), nullptr); // no value: default
    tree.appendChild (juce::ValueTree ("PARAM", { { "id", "output" }, { "value", 40.0 } }), nullptr); // clamped
    tree.appendChild (juce::ValueTree ("PARAM", { { "id", "sub" }, { "value", 0.12345 } }), nullptr); // to the step
    tree.appendChild (juce::ValueTree ("EXTRA", { { "note", "kept" } }), nullptr);
    processor.apvts.replaceState (tree);

    auto raw = [this] (const char* id) { return processor.apvts.getRawParameterValue (id)->load(); };
    // drive has no child in the new tree, so it returns to its default of 0; mix has a child
    // without a value, so it also gets its default of 1 instead of keeping 0.25.
    EXPECT_EQ (raw ("drive"), 0.0f);
    EXPECT_EQ (raw ("mix"), 1.0f);
    // 40 lies above the range end, so it is clamped to 12 dB.
    EXPECT_EQ (raw ("output"), 12.0f);
    // 0.12345 is snapped to the 0.001 step, giving 0.123; EXPECT_NEAR allows for float rounding.
    EXPECT_NEAR (raw ("sub"), 0.123f, 1e-6f);

    const auto state = processor.apvts.copyState();
    // A child that names no parameter survives the replacement.
    EXPECT_TRUE (state.getChildWithName ("EXTRA").isValid());
    // Parameters that no child named are appended in code-point order.
    ASSERT_EQ (state.getNumChildren(), 11);
    // The new tree supplied children 0 to 3 (mix, output, sub, EXTRA); from index 4 follow bite,
    // body, drive, follow, killTrench, monoLows and movement, so drive lands at 6 and movement at
    // 10.
    EXPECT_EQ (state.getChild (4)["id"].toString(), "bite");
    EXPECT_EQ (state.getChild (6)["id"].toString(), "drive");
    EXPECT_EQ (state.getChild (10)["id"].toString(), "movement");
}
