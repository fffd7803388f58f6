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

#include "documents/VexolundSettingsFile.h"

#include <cstdlib>
#include <iostream>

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

class VexolundStandaloneApp final : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return JucePlugin_Name; }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        auto opened = vexolund::openSettingsFile();
        settings = std::move (opened.settings);
        if (opened.notice.isNotEmpty())
            std::cerr << opened.notice << std::endl;

        if (displayIsAvailable())
        {
            mainWindow = std::make_unique<juce::StandaloneFilterWindow> (
                getApplicationName(),
                juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                settings.get(),
                false);
            mainWindow->setVisible (true);
        }
        else
        {
            headlessHolder = std::make_unique<juce::StandalonePluginHolder> (settings.get(), false);
        }
    }

    void shutdown() override
    {
        mainWindow = nullptr;
        headlessHolder = nullptr;
        if (settings != nullptr)
            settings->saveIfNeeded();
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

    std::unique_ptr<juce::PropertiesFile> settings;
    std::unique_ptr<juce::StandaloneFilterWindow> mainWindow;
    std::unique_ptr<juce::StandalonePluginHolder> headlessHolder;
};
} // namespace

juce::JUCEApplicationBase* juce_CreateApplication() { return new VexolundStandaloneApp(); }
