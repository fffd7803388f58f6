#pragma once

// The preset files below the preset folder, as the list of preset names that
// the preset bar shows and steps through. A folder of ten thousand presets
// must not cost the editor anything at its 30 ticks a second, so the list
// is kept between calls and read again only when a folder of the tree has
// changed; files added or removed outside the program still show at the
// next call. Message thread only.

#include <juce_core/juce_core.h>

#include <ctime>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <unordered_map>
#include <vector>

namespace vexolund
{
// The user's configuration folder, as the framework's
// userApplicationDataDirectory is on Linux: "~/.config", or the folder that
// a line for XDG_CONFIG_HOME in ~/.config/user-dirs.dirs names, when that is
// a folder. Read here because the framework reads that file whole, through
// a blocking open and its string code: a FIFO there would freeze the
// window, a link to /dev/zero would fill the memory, and bytes that are not
// UTF-8 would overflow its strings. Here it is read only when it is a
// regular file of at most 64 KiB that is well-formed UTF-8.
juce::File userConfigurationFolder();

// The clocks that the list's timing rules read. The program uses the
// system's; a test gives its own, so the rules are checked without waiting.
class PresetFolderClock
{
public:
    virtual ~PresetFolderClock() = default;

    // Milliseconds on a clock that never jumps: what a look at the folder
    // cost, and when the next one is due.
    virtual double millisecondsNow() const;

    // The time of day, which file systems stamp folders with.
    virtual timespec wallTimeNow() const;

    static const PresetFolderClock& system();
};

class PresetFolderList
{
public:
    // The list always starts with leadingNames (the factory presets); a
    // file's name is listed only when acceptsName takes it. The clock must
    // outlive the list.
    PresetFolderList (juce::StringArray leadingNames,
                      bool (*acceptsName) (const juce::String&),
                      const PresetFolderClock& clock = PresetFolderClock::system());

    // The list for the folder, brought up to date first when the folder
    // tree changed since it was read: the leading names, then every regular
    // "*.xml" file below the folder, in subfolders too, named by its path
    // below the folder without ".xml", in the order the system lists each
    // folder's entries, descending into a subfolder where it meets it. A
    // name equal to an earlier one ignoring letter case is left out. Links
    // are not followed.
    const juce::StringArray& update (const juce::File& folder);

    // The position of a name in the list as of the last update, letter case
    // ignored, or -1. Constant time, however long the list.
    int indexOf (const juce::String& name) const;

    // The next update reads the folder whatever it looks like: the program
    // changed it itself, maybe within the file system's timestamp steps.
    void markChanged() { changed = true; }

    // How often the folder tree has been read; for tests and benchmarks.
    int scanCount() const { return scans; }

    // How old a folder's times must be for them to tell every change: file
    // systems keep times in steps (the kernel's clock tick, one or two
    // seconds on some), so a folder changed again within the step keeps its
    // times. A folder whose modification or status-change time lies closer
    // than this to a scan, before it or after it, is scanned again at the
    // next check. A time further in the future (clock skew, an unpacked
    // archive) is no reason to read the tree again and again: the
    // status-change time, which nobody can set, still tells when the folder
    // last changed.
    static constexpr double settleSeconds = 2.0;

    // In a tree of at least largeTreeFiles preset files or largeTreeFolders
    // folders, a check or scan that costs more than cheapCheckMs is followed
    // by a pause of checkPauseFactor times its cost, so that reading a huge
    // tree takes no more than a small share of the message thread. A smaller
    // tree is checked at every call.
    static constexpr std::size_t largeTreeFiles = 2000;
    static constexpr std::size_t largeTreeFolders = 200;
    static constexpr double cheapCheckMs = 1.0;
    static constexpr double checkPauseFactor = 20.0;

private:
    // What a folder looked like when it was read. Its status-change time
    // tells what its modification time does not: its permissions changed,
    // so a folder that could not be opened (and has nothing listed) can be
    // opened now, or the other way round.
    struct FolderStamp
    {
        std::string path;
        bool present = false;
        dev_t device = 0;
        ino_t inode = 0;
        timespec modified {};
        timespec statusChanged {};
    };

    // Case-blind hashing and equality, exactly as juce::String::equalsIgnoreCase
    // compares: each character through the framework's toUpperCase.
    struct FoldedHash
    {
        size_t operator() (const juce::String& s) const noexcept;
    };
    struct FoldedEqual
    {
        bool operator() (const juce::String& a, const juce::String& b) const noexcept { return a.equalsIgnoreCase (b); }
    };

    bool treeChanged() const;
    void scan (const std::string& folder);
    void scanFolder (int fd, const std::string& path, const std::string& prefix);
    void addStamp (const std::string& path, const struct stat* info);
    void addFile (const std::string& relativePath);

    const juce::StringArray leading;
    bool (*const accepts) (const juce::String&);
    const PresetFolderClock& clock;

    std::string scannedFolder;
    bool changed = true;
    bool racy = false;
    int scans = 0;
    std::size_t filesSeen = 0;
    double nextCheckMs = 0.0;
    timespec scanStart {};

    std::vector<FolderStamp> stamps;
    juce::StringArray names;
    std::unordered_map<juce::String, int, FoldedHash, FoldedEqual> positions;
};
} // namespace vexolund
