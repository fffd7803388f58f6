// The preset list with a folder of many files: reading the folder afresh
// (after a change), the list on a settled folder, the editor's preset text
// at every timer tick, and the preset bar's clicks. Folder sizes: 1,000 files
// in one folder; 10,000 in one folder plus 2,000 in 100 subfolders; 100,000
// in one folder plus 20,000 in 100 subfolders. Each folder is made once per
// run, below a temporary HOME, and left alone until its folders' times have
// settled, as a folder that nobody touches while the app runs.

#include "editor/VexolundAudioProcessorEditor.h"
#include "processor/VexolundAudioProcessor.h"
#include "support/TestHelpers.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{
void writeSmallFile (const juce::File& file)
{
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    static const char text[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Vexolund/>\r\n";
    if (fd >= 0)
    {
        [[maybe_unused]] const auto written = ::write (fd, text, sizeof (text) - 1);
        ::close (fd);
    }
}

// A processor and its editor over a preset folder of `files` presets in one
// folder and files / 5 more in 100 subfolders.
struct PresetFolderFixture
{
    explicit PresetFolderFixture (int files)
    {
        const auto folder = home.presetFolder();
        folder.createDirectory();
        for (int i = 0; i < files; ++i)
            writeSmallFile (folder.getChildFile ("Pack Preset " + juce::String (i) + ".xml"));
        if (files >= 10000)
        {
            for (int sub = 0; sub < 100; ++sub)
            {
                const auto subfolder = folder.getChildFile ("Pack " + juce::String (sub));
                subfolder.createDirectory();
                for (int i = 0; i < files / 500; ++i)
                    writeSmallFile (subfolder.getChildFile ("Sound " + juce::String (i) + ".xml"));
            }
        }
        // A folder changed within the list's settling time is read again at
        // every look; nobody can date its last change back.
        std::this_thread::sleep_for (std::chrono::duration<double> (vexolund::PresetFolderList::settleSeconds + 0.5));

        editor = std::make_unique<VexolundAudioProcessorEditor> (processor);
        presets().loadPreset ("Pack Preset " + juce::String (files / 2));
    }

    ~PresetFolderFixture() { editor.reset(); }

    VexolundPresetManager& presets() { return processor.presetManager; }

    vexotest::ScopedTempHome home;
    VexolundAudioProcessor processor;
    std::unique_ptr<VexolundAudioProcessorEditor> editor;
};

// One folder of each size for the whole run: writing 120,000 files takes
// seconds.
PresetFolderFixture& fixture (int files)
{
    static std::map<int, std::unique_ptr<PresetFolderFixture>> made;
    auto& f = made[files];
    if (f == nullptr)
        f = std::make_unique<PresetFolderFixture> (files);
    // The preset folder follows HOME at every call, and each fixture set it
    // to its own when it was made.
    ::setenv ("HOME", f->home.getFolder().getFullPathName().toRawUTF8(), 1);
    return *f;
}

void folderSizes (benchmark::internal::Benchmark* b)
{
    b->Arg (1000)->Arg (10000)->Arg (100000)->Unit (benchmark::kMillisecond)->UseRealTime();
}

// The folder read afresh: what a change in the folder, or the program's own
// SAVE, costs once.
void BM_PresetList_ReadAfresh (benchmark::State& state)
{
    auto& f = fixture ((int) state.range (0));
    const auto folder = f.presets().presetDirectory();
    vexolund::PresetFolderList list (juce::StringArray { "Factory/01 Deep Foundation" },
                                     &VexolundPresetManager::isPresetName);
    for (auto _ : state)
    {
        list.markChanged();
        benchmark::DoNotOptimize (list.update (folder));
    }
    state.counters["presets"] = (double) list.update (folder).size();
}
BENCHMARK (BM_PresetList_ReadAfresh)->Apply (folderSizes);

// getAvailablePresets on a settled folder: the folders are looked at, not
// read, and the list is copied.
void BM_PresetList_Settled (benchmark::State& state)
{
    auto& f = fixture ((int) state.range (0));
    for (auto _ : state)
        benchmark::DoNotOptimize (f.presets().getAvailablePresets());
}
BENCHMARK (BM_PresetList_Settled)->Apply (folderSizes);

// What every 33 ms timer tick and every paint asks: the preset text.
void BM_PresetDisplay_Tick (benchmark::State& state)
{
    auto& f = fixture ((int) state.range (0));
    for (auto _ : state)
        benchmark::DoNotOptimize (f.editor->presetDisplay());
}
BENCHMARK (BM_PresetDisplay_Tick)->Apply (folderSizes);

// The clicks: ">" then "<" (each a list copy and a load), a menu item (a
// load by name), and SAVE (a file written, the folder read again at the
// next preset text).
void BM_PresetBar_NextAndPrevious (benchmark::State& state)
{
    auto& f = fixture ((int) state.range (0));
    for (auto _ : state)
    {
        f.editor->loadRelativePreset (+1);
        f.editor->loadRelativePreset (-1);
    }
}
BENCHMARK (BM_PresetBar_NextAndPrevious)->Apply (folderSizes);

void BM_PresetBar_MenuItem (benchmark::State& state)
{
    auto& f = fixture ((int) state.range (0));
    const auto names = f.presets().getAvailablePresets();
    int k = 0;
    for (auto _ : state)
    {
        f.presets().loadPreset (names[4 + (k++ % (names.size() - 4))]);
        benchmark::DoNotOptimize (f.editor->presetDisplay());
    }
}
BENCHMARK (BM_PresetBar_MenuItem)->Apply (folderSizes);

void BM_PresetBar_Save (benchmark::State& state)
{
    auto& f = fixture ((int) state.range (0));
    for (auto _ : state)
    {
        benchmark::DoNotOptimize (f.presets().saveCurrentPreset());
        benchmark::DoNotOptimize (f.editor->presetDisplay());
    }
}
BENCHMARK (BM_PresetBar_Save)->Apply (folderSizes);
} // namespace
