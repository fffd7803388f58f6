// Fuzzes the host-state restore: whatever bytes setStateInformation gets,
// the processor must stay sane (no sanitizer report, no hang), render finite
// output within +-16, and save a state that the input check accepts and that
// restores to the same bytes and the same parameter values.

#include "FuzzSupport.h"
#include "documents/VexolundXmlGate.h"

#include <climits>
#include <cstdint>

namespace
{
using namespace vexofuzz;

void writeSeeds (const juce::File& folder)
{
    const auto write = [&] (const char* name, const juce::MemoryBlock& state)
    { folder.getChildFile (juce::String ("seed-") + name).replaceWithData (state.getData(), state.getSize()); };

    {
        VexolundAudioProcessor processor;
        write ("default", hostStateOf (processor));
    }

    const char* const factory[][2] = { { "Factory/02 Bass Glue", "factory-02" },
                                       { "Factory/03 Small Speaker", "factory-03" },
                                       { "Factory/04 Wreck the Trawl", "factory-04" } };
    for (const auto& [name, seed] : factory)
    {
        VexolundAudioProcessor processor;
        processor.presetManager.loadFactoryPreset (name);
        write (seed, hostStateOf (processor));
    }

    {
        // A user preset in a subfolder, edited after loading, with a name the
        // writer has to escape.
        VexolundAudioProcessor processor;
        setParameter (processor, vexolund::ParamIds::sub, 0.8f);
        setParameter (processor, vexolund::ParamIds::drive, 1.0f);
        processor.presetManager.currentPresetName = "Live/Fat & \"Loud\" <1>";
        processor.presetManager.saveCurrentPreset();
        processor.presetManager.loadPreset ("Live/Fat & \"Loud\" <1>");
        setParameter (processor, vexolund::ParamIds::output, -6.5f);
        write ("user-preset-edited", hostStateOf (processor));
    }

    {
        // Another program's root tag, an extra attribute, an unknown child,
        // a parameter without a value and one beyond its range.
        const auto xml = juce::parseXML ("<OtherPlugin currentPreset=\"Somewhere/Else\" extra=\"1\">"
                                         "<PARAM id=\"sub\" value=\"0.9\"/><PARAM id=\"output\" value=\"40\"/>"
                                         "<PARAM id=\"drive\"/><UNKNOWN id=\"nothing\" value=\"3\"><NESTED/></UNKNOWN>"
                                         "</OtherPlugin>");
        juce::MemoryBlock foreign;
        juce::AudioProcessor::copyXmlToBinary (*xml, foreign);
        VexolundAudioProcessor processor;
        processor.setStateInformation (foreign.getData(), (int) foreign.getSize());
        write ("foreign-root-unknown-child", hostStateOf (processor));
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    setUpProcess();
    writeSeedsIfAsked (writeSeeds);
    writeLimitInputsIfAsked (vexotest::limits::hostStateOf);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size > (std::size_t) INT_MAX)
        return 0;

    VexolundAudioProcessor processor;
    processor.setStateInformation (data, (int) size);
    processAndCheck (processor);

    // What the program saves, it must take back: the text inside the
    // wrapper passes the check, limits included.
    const auto saved = hostStateOf (processor);
    require (
        saved.getSize() > 9
            && vexolund::isAcceptableXmlDocument (static_cast<const char*> (saved.getData()) + 8, saved.getSize() - 9),
        "a saved host state is refused by the input check");

    // One processor for every round trip, made once: a processor is large
    // and its construction would halve the rate. A state that went out of
    // a processor must come back whole whatever that processor held before.
    static auto& restored = *new VexolundAudioProcessor();
    restored.setStateInformation (saved.getData(), (int) saved.getSize());

    require (hostStateOf (restored) == saved, "a saved host state does not restore to the same bytes");
    require (sameValues (parameterValues (restored), parameterValues (processor)),
             "a saved host state does not restore to the same parameter values");
    return 0;
}
