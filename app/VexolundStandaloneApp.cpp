// The standalone application: JUCE's own plug-in holder and window, with an
// application class of ours that also runs without an X display.
//
// JUCE 7.0.5's stock standalone application always creates its window and
// crashes when no display can be opened. This class creates the window only
// when a display is there; otherwise it drives the same plug-in holder
// headless: the audio device runs until the process is interrupted.

#include <juce_audio_plugin_client/utility/juce_CheckSettingMacros.h>
#include <juce_audio_plugin_client/utility/juce_IncludeModuleHeaders.h>
#include <juce_audio_plugin_client/utility/juce_IncludeSystemHeaders.h>
#include <juce_core/system/juce_TargetPlatform.h>

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <cstdlib>

namespace
{
bool displayIsAvailable()
{
    const char* display = std::getenv ("DISPLAY");
    if (display == nullptr || *display == 0)
        return false;

    // JUCE opens the X display lazily; an unreachable server leaves no displays.
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

// JUCE's plug-in holder decodes "filterState" with MemoryBlock::fromBase64Encoding,
// which allocates whatever byte count the text announces before its dot: a
// damaged settings file ("-5.AAAA", "99999999999.AAAA") would abort the app
// or claim gigabytes at start-up. A value whose announced size is not a
// positive count that its own text could hold is not a host state; drop it
// before the holder reads it.
void dropImplausibleFilterState (juce::PropertiesFile& settings)
{
    const auto text = settings.getValue ("filterState");
    if (text.isEmpty())
        return;

    const int dot = text.indexOfChar ('.');
    const auto count = text.substring (0, juce::jmax (0, dot));
    const auto payloadChars = (juce::int64) (text.length() - dot - 1);

    const bool plausible = dot > 0 && count.length() <= 10 && count.containsOnly ("0123456789")
                           && count.getLargeIntValue() > 0 && count.getLargeIntValue() * 8 <= payloadChars * 6 + 7;

    if (! plausible)
        settings.removeValue ("filterState");
}

class VexolundStandaloneApp final : public juce::JUCEApplication
{
public:
    VexolundStandaloneApp()
    {
        juce::PropertiesFile::Options options;
        options.applicationName = getApplicationName();
        options.filenameSuffix = ".settings";
        options.folderName = "~/.config";
        options.osxLibrarySubFolder = "Application Support";
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        options.millisecondsBeforeSaving = 3000;
        appProperties.setStorageParameters (options);
    }

    const juce::String getApplicationName() override { return JucePlugin_Name; }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        if (auto* settings = appProperties.getUserSettings())
        {
            // The "common" settings that JUCE offers as a fallback resolve to
            // this very file here ("~/.config" is absolute), so falling back
            // would only bring back values just removed from the user copy.
            settings->setFallbackPropertySet (nullptr);
            dropImplausibleFilterState (*settings);
        }

        if (displayIsAvailable())
        {
            mainWindow = std::make_unique<juce::StandaloneFilterWindow> (
                getApplicationName(),
                juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                appProperties.getUserSettings(),
                false);
            mainWindow->setVisible (true);
        }
        else
        {
            headlessHolder = std::make_unique<juce::StandalonePluginHolder> (appProperties.getUserSettings(), false);
        }
    }

    void shutdown() override
    {
        mainWindow = nullptr;
        headlessHolder = nullptr;
        appProperties.saveIfNeeded();
    }

    void systemRequestedQuit() override
    {
        if (auto* holder = getHolder())
            holder->savePluginState();

        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
        {
            juce::Timer::callAfterDelay (100,
                                         []
                                         {
                                             if (auto* app = juce::JUCEApplicationBase::getInstance())
                                                 app->systemRequestedQuit();
                                         });
        }
        else
        {
            quit();
        }
    }

private:
    juce::StandalonePluginHolder* getHolder() const
    {
        if (mainWindow != nullptr)
            return mainWindow->getPluginHolder();
        return headlessHolder.get();
    }

    juce::ApplicationProperties appProperties;
    std::unique_ptr<juce::StandaloneFilterWindow> mainWindow;
    std::unique_ptr<juce::StandalonePluginHolder> headlessHolder;
};
} // namespace

juce::JUCEApplicationBase* juce_CreateApplication() { return new VexolundStandaloneApp(); }
