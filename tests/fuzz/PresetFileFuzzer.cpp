// Fuzzes the preset-file load: whatever a preset file holds, loading it must
// keep the processor sane (no sanitizer report, no hang), render finite
// output within +-16, and the preset saved from it must pass the input check,
// reload unmodified, with the same values, and save again to the same file.

#include "FuzzSupport.h"
#include "documents/VexolundXmlGate.h"

#include <cstdint>

namespace
{
using namespace vexofuzz;

const juce::String fuzzedName ("fuzzed");

juce::File presetFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Vexolund")
        .getChildFile ("Presets");
}

juce::File presetFile (const juce::String& name) { return presetFolder().getChildFile (name + ".xml"); }

void writeSeeds (const juce::File& folder)
{
    const auto keep = [&] (const juce::String& presetName, const char* seed)
    { presetFile (presetName).copyFileTo (folder.getChildFile (juce::String ("seed-") + seed)); };

    const char* const factory[][2] = { { "Factory/01 Deep Foundation", "factory-01" },
                                       { "Factory/02 Bass Glue", "factory-02" },
                                       { "Factory/03 Small Speaker", "factory-03" },
                                       { "Factory/04 Wreck the Trawl", "factory-04" } };
    for (const auto& [name, seed] : factory)
    {
        VexolundAudioProcessor processor;
        processor.presetManager.loadFactoryPreset (name);
        processor.presetManager.saveCurrentPreset();
        keep (name, seed);
    }

    {
        VexolundAudioProcessor processor;
        setParameter (processor, vexolund::ParamIds::sub, 0.8f);
        setParameter (processor, vexolund::ParamIds::killTrench, 1.0f);
        setParameter (processor, vexolund::ParamIds::output, -6.5f);
        processor.presetManager.currentPresetName = "Live/Fat";
        processor.presetManager.saveCurrentPreset();
        keep ("Live/Fat", "user-edited");
    }

    {
        // Another program's root tag, an extra attribute, an unknown child,
        // a parameter without a value and one beyond its range, as loaded
        // and saved again by the program.
        presetFile ("Foreign").replaceWithText (
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
            "<OtherPlugin extra=\"1 &amp; 2\">\r\n  <PARAM id=\"sub\" value=\"0.9\"/>\r\n"
            "  <PARAM id=\"mix\" value=\"7\"/>\r\n  <PARAM id=\"drive\"/>\r\n"
            "  <UNKNOWN id=\"nothing\" value=\"3\"><NESTED/></UNKNOWN>\r\n</OtherPlugin>\r\n");
        VexolundAudioProcessor processor;
        processor.presetManager.loadPreset ("Foreign");
        processor.presetManager.saveCurrentPreset();
        keep ("Foreign", "foreign-root-unknown-child");
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    setUpProcess();
    writeSeedsIfAsked (writeSeeds);
    writeLimitInputsIfAsked ([] (const std::string& text) { return juce::MemoryBlock (text.data(), text.size()); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    // Every input starts from an empty preset folder.
    presetFolder().deleteRecursively();
    presetFolder().createDirectory();
    presetFile (fuzzedName).replaceWithData (data, size);

    VexolundAudioProcessor processor;
    auto& presets = processor.presetManager;
    presets.loadPreset (fuzzedName);
    processAndCheck (processor);

    const auto values = parameterValues (processor);
    presets.saveCurrentPreset();
    const auto name = presets.currentPresetName;
    juce::MemoryBlock savedBytes;
    require (presetFile (name).loadFileAsData (savedBytes), "a saved preset cannot be read");
    require (vexolund::isAcceptableXmlDocument (savedBytes.getData(), savedBytes.getSize()),
             "a saved preset is refused by the input check");
    const auto saved = savedBytes.toString();

    presets.loadPreset (name);
    require (! presets.isModified(), "a saved preset reloads modified");
    require (sameValues (parameterValues (processor), values), "a saved preset reloads with other values");

    VexolundAudioProcessor other;
    other.presetManager.loadPreset (name);
    require (! other.presetManager.isModified(), "a saved preset reloads modified in a new processor");
    require (sameValues (parameterValues (other), values),
             "a saved preset reloads with other values in a new processor");

    other.presetManager.saveCurrentPreset();
    require (presetFile (name).loadFileAsString() == saved, "a reloaded preset saves a different file");
    return 0;
}
