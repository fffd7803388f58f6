/*
 * Builds the processor: stereo in and out buses, the parameter layout, the parameter state and the
 * preset manager that works on it, and the fixed answers the host asks for. The constructor also
 * looks up each parameter's atomic value once, so that a block can read them without searching by
 * ID.
 */
#include "processor/VexolundAudioProcessor.h"

#include "editor/VexolundAudioProcessorEditor.h"
#include "processor/VexolundEngineLanes.h"

using namespace vexolund;

// Members are made in their order in the header: apvts before presetManager, which copies apvts's
// state as its defaults when it is made, and wideEngineSupported before wideFromFrames.
VexolundAudioProcessor::VexolundAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    , apvts (*this, nullptr, stateTreeType, createParameterLayout())
    , presetManager (apvts)
    , wideEngineSupported (engine::cpuRunsWideLanes())
    , wideFromFrames (smallestWideBlock())
{
    // Fills the slots in parameterIdsInHostOrder's order; the framework gives a null pointer for
    // an ID the layout lacks.
    for (size_t i = 0; i < numParameters; ++i)
        parameterValues[i] = apvts.getRawParameterValue (parameterIdsInHostOrder[i]);
}

VexolundAudioProcessor::~VexolundAudioProcessor() = default;

juce::AudioProcessorValueTreeState::ParameterLayout VexolundAudioProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    auto addFloat = [&layout] (const char* id,
                               const char* name,
                               float start,
                               float end,
                               float step,
                               float defaultValue,
                               juce::AudioParameterFloatAttributes attributes = {})
    {
        // A skew of 1.0 keeps the range linear, so a value's 0-to-1 form is its place in the
        // range: Output's default of 0 dB in -18..12 is 18 / 30 = 0.6.
        layout.add (
            std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 },
                                                         name,
                                                         juce::NormalisableRange<float> (start, end, step, 1.0f),
                                                         defaultValue,
                                                         attributes));
    };

    auto addSwitch = [&layout] (const char* id, const char* name, bool defaultValue) {
        layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { id, 1 }, name, defaultValue));
    };

    // These defaults match the first factory row value for value, which "INIT" relies on.
    addFloat (ParamIds::sub, "Depth", 0.0f, 1.0f, 0.001f, 0.45f);
    addFloat (ParamIds::body, "Weight", 0.0f, 1.0f, 0.001f, 0.35f);
    addFloat (ParamIds::bite, "Bite", 0.0f, 1.0f, 0.001f, 0.2f);
    addFloat (ParamIds::movement, "Movement", 0.0f, 1.0f, 0.001f, 0.15f);
    // Switches hold 0 or 1, as in the factory rows.
    addSwitch (ParamIds::monoLows, "Mono lows", true);
    addSwitch (ParamIds::follow, "Follow", true);
    addSwitch (ParamIds::drive, "Drive", false);
    addSwitch (ParamIds::killTrench, "Kill trench", false);
    addFloat (ParamIds::mix, "Mix", 0.0f, 1.0f, 0.001f, 1.0f);
    addFloat (
        ParamIds::output, "Output", -18.0f, 12.0f, 0.1f, 0.0f, juce::AudioParameterFloatAttributes().withLabel ("dB"));

    return layout;
}

const juce::String VexolundAudioProcessor::getName() const { return VEXOLUND_PRODUCT_NAME; }

double VexolundAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool VexolundAudioProcessor::acceptsMidi() const { return false; }
bool VexolundAudioProcessor::producesMidi() const { return false; }
bool VexolundAudioProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* VexolundAudioProcessor::createEditor() { return new VexolundAudioProcessorEditor (*this); }
bool VexolundAudioProcessor::hasEditor() const { return true; }

// The host sees a single program with no name, so presets never change through the host's program
// calls.
int VexolundAudioProcessor::getNumPrograms() { return 1; }
int VexolundAudioProcessor::getCurrentProgram() { return 0; }
void VexolundAudioProcessor::setCurrentProgram (int) {}
const juce::String VexolundAudioProcessor::getProgramName (int) { return {}; }
void VexolundAudioProcessor::changeProgramName (int, const juce::String&) {}

bool VexolundAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto input = layouts.getMainInputChannelSet();
    const auto output = layouts.getMainOutputChannelSet();

    // Channel counts must be equal on both sides, so mono in with stereo out is refused.
    if (input != output)
        return false;

    return output == juce::AudioChannelSet::mono() || output == juce::AudioChannelSet::stereo();
}

// The framework's standalone wrapper creates the processor through this.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new VexolundAudioProcessor(); }
