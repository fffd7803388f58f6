// Fuzzes the app's settings start-up: whatever bytes lie in the settings
// file, opening it either moves them aside byte for byte or hands them to
// JUCE's PropertiesFile; the values are then read and written back as
// JUCE's plug-in holder does (the device setup parsed, the host state
// restored into a processor, a state file chosen at a path of raw bytes),
// and the settings JUCE saves must open again unrefused, with the same
// values: what the program writes, it reads back.

#include "FuzzSupport.h"
#include "documents/VexolundSettingsFile.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace
{
using namespace vexofuzz;

juce::File settingsFile() { return vexolund::settingsFileOptions().getDefaultFile(); }

// (MemoryBlock's own comparison hands memcmp a null pointer when empty.)
bool holdsBytes (const juce::File& file, const std::uint8_t* data, std::size_t size)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block.getSize() == size && (size == 0 || std::memcmp (block.getData(), data, size) == 0);
}

void writeSeeds (const juce::File& folder)
{
    // Each seed is the file that the program saves after these values were
    // set, from no settings file at all.
    const auto write = [&] (const char* name, const std::function<void (juce::PropertiesFile&)>& set)
    {
        settingsFile().deleteFile();
        auto settings = vexolund::openSettingsFile().settings;
        set (*settings);
        settings->save();
        settingsFile().copyFileTo (folder.getChildFile (juce::String ("seed-") + name));
    };

    // The headless app without a device it could open.
    write ("default",
           [] (juce::PropertiesFile& settings)
           {
               settings.setValue ("audioSetup", (const juce::XmlElement*) nullptr);
               settings.setValue ("shouldMuteInput", true);
           });

    const auto setDevices = [] (juce::PropertiesFile& settings)
    {
        juce::XmlElement setup ("DEVICESETUP");
        setup.setAttribute ("deviceType", "ALSA");
        setup.setAttribute ("audioOutputDeviceName", "HDA Intel PCH, ALC3246 Analog; Front output / input");
        setup.setAttribute ("audioInputDeviceName", "USB Audio \"Bass\" & Co");
        setup.setAttribute ("audioDeviceRate", 48000.0);
        setup.setAttribute ("audioDeviceBufferSize", 256);
        setup.setAttribute ("audioDeviceInChans", "11");
        auto* midi = setup.createNewChildElement ("MIDIINPUT");
        midi->setAttribute ("name", "Midi Through Port-0");
        midi->setAttribute ("identifier", "14-0");
        settings.setValue ("audioSetup", &setup);
        settings.setValue ("shouldMuteInput", false);
    };
    write ("device-setup", setDevices);

    // The window closed after a state was edited and saved to a file.
    write ("saved-state",
           [&] (juce::PropertiesFile& settings)
           {
               setDevices (settings);
               VexolundAudioProcessor processor;
               setParameter (processor, vexolund::ParamIds::drive, 1.0f);
               setParameter (processor, vexolund::ParamIds::sub, 0.8f);
               settings.setValue ("filterState", hostStateOf (processor).toBase64Encoding());
               settings.setValue ("lastStateFile", "/home/someone/States/Bass \"live\" & <loud>.state");
               settings.setValue ("windowX", 240);
               settings.setValue ("windowY", 118);
           });

    settingsFile().deleteFile();
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    setUpProcess();
    writeSeedsIfAsked (writeSeeds);
    // The documents at the limits as the host state of a settings file, in
    // the form JUCE writes it (the state's text form needs no escaping).
    writeLimitInputsIfAsked (
        [] (const std::string& text)
        {
            const auto file =
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PROPERTIES>\r\n  <VALUE name=\"filterState\" val=\""
                + vexotest::limits::hostStateOf (text).toBase64Encoding() + "\"/>\r\n</PROPERTIES>\r\n";
            return juce::MemoryBlock (file.toRawUTF8(), file.getNumBytesAsUTF8());
        });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto file = settingsFile();
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    {
        // (replaceWithData would remove the file for no bytes.)
        juce::FileOutputStream out (file);
        require (out.openedOk() && out.write (data, size), "the settings file could not be written");
    }

    auto opened = vexolund::openSettingsFile();
    require (opened.settings != nullptr, "no settings");

    if (opened.notice.isNotEmpty())
    {
        require (opened.setAside.existsAsFile(), "a refused settings file was not moved aside");
        require (! file.exists(), "a refused settings file stayed in place");
        require (holdsBytes (opened.setAside, data, size), "a refused settings file was not kept byte for byte");
        opened.setAside.deleteFile();
    }
    else
    {
        require (opened.setAside == juce::File(), "an accepted settings file was moved");
    }

    auto& settings = *opened.settings;

    // As JUCE's plug-in holder and window read them.
    const auto setup = settings.getXmlValue ("audioSetup");
    (void) settings.getBoolValue ("shouldMuteInput", true);
    (void) settings.getIntValue ("windowX");
    (void) juce::File (settings.getValue ("lastStateFile")).getParentDirectory();

    VexolundAudioProcessor processor;
    juce::MemoryBlock state;
    if (state.fromBase64Encoding (settings.getValue ("filterState")) && state.getSize() > 0)
        processor.setStateInformation (state.getData(), (int) state.getSize());

    // As they write them back. A state file chosen in a folder whose name
    // holds the input's last bytes as they are, as JUCE takes a name from
    // the system, UTF-8 or not.
    settings.setValue ("audioSetup", setup.get());
    settings.setValue ("filterState", hostStateOf (processor).toBase64Encoding());
    const auto tail = std::min<std::size_t> (size, 48);
    settings.setValue ("lastStateFile",
                       "/" + juce::String::fromUTF8 (reinterpret_cast<const char*> (data + size - tail), (int) tail)
                           + "/x.state");
    settings.setValue ("windowX", 12);

    require (settings.save(), "the settings could not be saved");
    const auto saved = settings.getAllProperties();
    opened.settings.reset();

    auto reopened = vexolund::openSettingsFile();
    require (reopened.notice.isEmpty(), "the settings the program saved were refused");
    require (reopened.settings->getAllProperties() == saved, "the settings the program saved read back different");

    reopened.settings.reset();
    file.deleteFile();
    return 0;
}
