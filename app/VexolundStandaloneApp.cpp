// The standalone application: JUCE's own plug-in holder and window, with an
// application class of ours that also runs without an X display.
//
// JUCE 7.0.5's stock standalone application always creates its window and
// crashes when no display can be opened. This class creates the window only
// when a display is there; otherwise it drives the same plug-in holder
// headless: the audio device runs until the process is interrupted.
//
// The app also ends on SIGINT, and when its window is closed, whatever its
// audio device does. JUCE's own SIGINT handler only sets a flag that the
// message loop reads, and its device close waits for the audio thread: an
// ALSA device that blocks (a "file" device writing into a FIFO whose reader
// is gone or stalled) holds the message thread in the device's open at
// start-up, or in its close at shutdown, and the app never ends. So the
// signal goes to a watcher thread of our own, which asks the message loop to
// quit and ends the process itself when the message thread does not get
// there in time. What a normal exit writes is written before anything that
// can block, so cutting a stalled device close short loses nothing.

#include <juce_audio_plugin_client/utility/juce_CheckSettingMacros.h>
#include <juce_audio_plugin_client/utility/juce_IncludeModuleHeaders.h>
#include <juce_audio_plugin_client/utility/juce_IncludeSystemHeaders.h>
#include <juce_core/system/juce_TargetPlatform.h>

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include "documents/VexolundSettingsFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <mutex>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace
{
//==============================================================================
// How the process ends. Everything here is reached from a signal handler or
// from the watcher thread, so it is plain data, atomics and system calls; of
// JUCE the watcher only posts the quit message, which is thread-safe.
namespace exitWatch
{
    // How long the message thread has, after a SIGINT, to get to the
    // shutdown (start-up included: the device's open is part of it) ...
    constexpr auto timeToRespond = std::chrono::milliseconds (2000);
    // ... and, from the start of the shutdown, to write the settings and
    // finish. A working device closes well within that, the wait for a
    // piped reader to exit included; a stuck audio thread gets 400 ms from
    // JUCE before it closes the device under it, which then blocks for good.
    constexpr auto timeToFinish = std::chrono::milliseconds (1500);

    enum Phase : int
    {
        starting,       // the settings, the device's open, the window
        running,
        savingSettings, // shutdown() has begun
        settingsSaved,  // what a normal exit writes is on disk
        finished        // shutdown() has returned
    };

    std::atomic<int> phase { starting };
    std::atomic<bool> interrupted { false };
    std::atomic<std::int64_t> shutdownBeganAt { 0 }; // steady clock, ns
    int wakeFds[2] { -1, -1 };

    // Taken while the watcher posts the quit message and when the shutdown
    // begins: after that the message manager may go away, and the watcher
    // no longer touches it.
    std::mutex quitLock;

    void say (const char* text)
    {
        const auto length = std::strlen (text);
        [[maybe_unused]] const auto written = ::write (STDERR_FILENO, text, length);
    }

    void wakeWatcher()
    {
        const int savedErrno = errno;
        const char byte = 0;
        [[maybe_unused]] const auto written = ::write (wakeFds[1], &byte, 1);
        errno = savedErrno;
    }

    void onInterrupt (int)
    {
        interrupted.store (true);
        wakeWatcher();
    }

    // A device whose reader comes back while JUCE closes it under a stuck
    // audio thread trips an assertion in alsa-lib. By then the settings are
    // written: the app ends as it would have.
    void onAbortWhileClosing (int)
    {
        say ("Vexolund: the audio device failed while it was being closed; ending now (the settings are saved).\n");
        ::_exit (0);
    }

    void takeInterrupts()
    {
        struct sigaction action {};
        action.sa_handler = onInterrupt;
        sigemptyset (&action.sa_mask);
        // A device's open or write that the signal lands in goes on as if
        // nothing had happened; only the watcher acts on it.
        action.sa_flags = SA_RESTART;
        sigaction (SIGINT, &action, nullptr);
    }

    // Blocks or unblocks SIGINT for the calling thread (and the threads it
    // starts from then on).
    void maskInterrupts (int how)
    {
        sigset_t interrupt;
        sigemptyset (&interrupt);
        sigaddset (&interrupt, SIGINT);
        pthread_sigmask (how, &interrupt, nullptr);
    }

    // Before main(): from here on a SIGINT is kept pending, not lost, until
    // the application object takes it (the message manager, created first,
    // installs JUCE's handler in between). The handler shows the signal as
    // caught already.
    const bool interruptsHeld = []
    {
        if (::pipe2 (wakeFds, O_CLOEXEC | O_NONBLOCK) != 0)
            return false;
        maskInterrupts (SIG_BLOCK);
        takeInterrupts();
        return true;
    }();

    std::int64_t nowNs()
    {
        return std::chrono::duration_cast<std::chrono::nanoseconds> (
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    [[noreturn]] void endNow (int phaseNow)
    {
        switch (phaseNow)
        {
            case starting:
                say ("Vexolund: interrupted while starting, and the audio device had not opened 2 s later; "
                     "ending without writing the settings.\n");
                ::_exit (1);
            case running:
                say ("Vexolund: interrupted, but the app had not begun its shutdown 2 s later; "
                     "ending without writing the settings.\n");
                ::_exit (1);
            case savingSettings:
                say ("Vexolund: the settings could not be written within 1.5 s; ending without them.\n");
                ::_exit (1);
            case settingsSaved:
                say ("Vexolund: the audio device did not stop within 1.5 s; ending now (the settings are saved).\n");
                ::_exit (0);
            default:
                say ("Vexolund: the app's exit did not finish within 1.5 s; ending now (the settings are saved).\n");
                ::_exit (0);
        }
    }

    void requestQuit()
    {
        const std::lock_guard<std::mutex> lock (quitLock);
        if (phase.load() < savingSettings)
            if (auto* messageManager = juce::MessageManager::getInstanceWithoutCreating())
                messageManager->stopDispatchLoop();
    }

    void watch()
    {
        std::int64_t deadline = 0; // none
        bool quitRequested = false;

        for (;;)
        {
            int timeoutMs = -1;
            if (deadline != 0)
                timeoutMs = (int) std::max<std::int64_t> (0, (deadline - nowNs()) / 1000000 + 1);

            pollfd wake { wakeFds[0], POLLIN, 0 };
            ::poll (&wake, 1, timeoutMs);
            char drained[64];
            while (::read (wakeFds[0], drained, sizeof (drained)) > 0)
            {
            }

            const int phaseNow = phase.load();
            if (phaseNow >= savingSettings)
            {
                deadline = shutdownBeganAt.load()
                         + std::chrono::duration_cast<std::chrono::nanoseconds> (timeToFinish).count();
            }
            else if (interrupted.load() && ! quitRequested)
            {
                quitRequested = true;
                requestQuit();
                deadline = nowNs() + std::chrono::duration_cast<std::chrono::nanoseconds> (timeToRespond).count();
            }

            if (deadline != 0 && nowNs() >= deadline)
            {
                // Under the lock the shutdown cannot begin meanwhile: when it
                // began since the look above, its own deadline applies.
                const std::lock_guard<std::mutex> lock (quitLock);
                const int phaseAtDeadline = phase.load();
                if ((phaseAtDeadline >= savingSettings) == (phaseNow >= savingSettings))
                    endNow (phaseAtDeadline);
            }
        }
    }

    // On the message thread, once the message manager exists: SIGINT goes
    // to our handler, and one that came earlier is taken now. The watcher
    // keeps the signal blocked; every thread started later (the audio
    // thread, the device's helper processes) gets it unblocked as usual.
    void start()
    {
        if (! interruptsHeld)
            return;
        try
        {
            std::thread (watch).detach();
            takeInterrupts();
        }
        catch (const std::system_error&)
        {
            // No watcher: SIGINT stays with JUCE's handler, as it was.
        }
        maskInterrupts (SIG_UNBLOCK);
    }

    void setPhase (Phase newPhase)
    {
        phase.store (newPhase);
        wakeWatcher();
    }

    void beginShutdown()
    {
        {
            const std::lock_guard<std::mutex> lock (quitLock);
            shutdownBeganAt.store (nowNs());
            phase.store (savingSettings);
        }
        wakeWatcher();
    }

    void settingsAreSaved()
    {
        struct sigaction action {};
        action.sa_handler = onAbortWhileClosing;
        sigemptyset (&action.sa_mask);
        sigaction (SIGABRT, &action, nullptr);
        setPhase (settingsSaved);
    }

    void shutdownIsDone()
    {
        std::signal (SIGABRT, SIG_DFL);
        setPhase (finished);
    }
} // namespace exitWatch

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
    VexolundStandaloneApp() { exitWatch::start(); }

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
        exitWatch::setPhase (exitWatch::running);
    }

    void shutdown() override
    {
        exitWatch::beginShutdown();

        // What the window's and the holder's destructors store, in the same
        // order, written before the audio device is closed: that close can
        // block on the device, and then the watcher ends the process. The
        // destructors store the same values again, which writes nothing new.
        if (settings != nullptr)
        {
            if (mainWindow != nullptr)
            {
                settings->setValue ("windowX", mainWindow->getX());
                settings->setValue ("windowY", mainWindow->getY());
            }
            if (auto* holder = getHolder())
                holder->saveAudioDeviceState();
            settings->saveIfNeeded();
        }
        exitWatch::settingsAreSaved();

        mainWindow = nullptr;
        headlessHolder = nullptr;
        if (settings != nullptr)
            settings->saveIfNeeded();
        exitWatch::shutdownIsDone();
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
