#include "presets/VexolundPresetFolder.h"

#include "documents/VexolundBoundedFileRead.h"
#include "documents/VexolundUtf8.h"

#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vexolund
{
namespace
{
    // A folder of the tree, never through a link at its last step (the root
    // folder excepted: the preset folder itself may be a link), and without
    // waiting on anything that is no folder.
    int openFolder (const char* path, bool followLink)
    {
        return ::open (path, O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW));
    }

    bool sameTime (const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

    // Whether a folder time lies closer than the given seconds to the
    // reference time, before it or after it.
    bool isNear (const timespec& time, const timespec& reference, double seconds)
    {
        const double apart =
            (double) (reference.tv_sec - time.tv_sec) + 1.0e-9 * (double) (reference.tv_nsec - time.tv_nsec);
        return apart < seconds && apart > -seconds;
    }

    bool endsWithXml (const char* name, std::size_t length)
    {
        return length >= 4 && std::memcmp (name + length - 4, ".xml", 4) == 0;
    }
} // namespace

juce::File userConfigurationFolder()
{
    const auto home = juce::File ("~").getFullPathName();
    constexpr std::size_t maxUserDirsBytes = 64 * 1024;

    if (const auto bytes = readFileAtMost (juce::File (home + "/.config/user-dirs.dirs"), maxUserDirsBytes))
    {
        if (isWellFormedUtf8 (bytes->getData(), bytes->getSize()))
        {
            juce::StringArray lines;
            lines.addLines (
                juce::String::fromUTF8 (static_cast<const char*> (bytes->getData()), (int) bytes->getSize()));

            // As the framework reads it: XDG_CONFIG_HOME="$HOME/somewhere".
            for (const auto& line : lines)
            {
                const auto trimmed = line.trimStart();
                if (! trimmed.startsWith ("XDG_CONFIG_HOME"))
                    continue;

                const juce::File folder (
                    trimmed.replace ("$HOME", home).fromFirstOccurrenceOf ("=", false, false).trim().unquoted());
                if (folder.isDirectory())
                    return folder;
            }
        }
    }

    return juce::File (home + "/.config");
}

double PresetFolderClock::millisecondsNow() const { return juce::Time::getMillisecondCounterHiRes(); }

timespec PresetFolderClock::wallTimeNow() const
{
    timespec now {};
    ::clock_gettime (CLOCK_REALTIME, &now);
    return now;
}

const PresetFolderClock& PresetFolderClock::system()
{
    static const PresetFolderClock clock;
    return clock;
}

size_t PresetFolderList::FoldedHash::operator() (const juce::String& s) const noexcept
{
    // FNV-1a over the upper-cased characters.
    std::uint64_t hash = 14695981039346656037ull;
    for (auto p = s.getCharPointer(); ! p.isEmpty();)
    {
        hash ^= (std::uint64_t) juce::CharacterFunctions::toUpperCase (p.getAndAdvance());
        hash *= 1099511628211ull;
    }
    return (size_t) hash;
}

PresetFolderList::PresetFolderList (juce::StringArray leadingNames,
                                    bool (*acceptsName) (const juce::String&),
                                    const PresetFolderClock& clockToUse)
    : leading (std::move (leadingNames)), accepts (acceptsName), clock (clockToUse)
{
}

int PresetFolderList::indexOf (const juce::String& name) const
{
    const auto found = positions.find (name);
    return found == positions.end() ? -1 : found->second;
}

const juce::StringArray& PresetFolderList::update (const juce::File& folder)
{
    const std::string path = folder.getFullPathName().toRawUTF8();
    const double now = clock.millisecondsNow();

    if (changed || path != scannedFolder)
        scan (path);
    else if (now < nextCheckMs)
        return names;
    else if (racy || treeChanged())
        scan (path);

    // A large tree whose reading costs noticeable time is looked at again
    // only after a pause many times that long. A small one is looked at at
    // every call, so what changes in it always shows at once.
    const double cost = clock.millisecondsNow() - now;
    const bool large = filesSeen >= largeTreeFiles || stamps.size() >= largeTreeFolders;
    nextCheckMs = large && cost > cheapCheckMs ? now + (1.0 + checkPauseFactor) * cost : 0.0;
    return names;
}

bool PresetFolderList::treeChanged() const
{
    for (std::size_t i = 0; i < stamps.size(); ++i)
    {
        const auto& stamp = stamps[i];
        struct stat info;
        // The root as its path leads (it may be a link), every subfolder as
        // the entry it is.
        const int result = i == 0 ? ::stat (stamp.path.c_str(), &info) : ::lstat (stamp.path.c_str(), &info);
        const bool present = result == 0 && S_ISDIR (info.st_mode);

        if (present != stamp.present)
            return true;
        if (present
            && (info.st_dev != stamp.device || info.st_ino != stamp.inode || ! sameTime (info.st_mtim, stamp.modified)
                || ! sameTime (info.st_ctim, stamp.statusChanged)))
            return true;
    }
    return false;
}

void PresetFolderList::scan (const std::string& folder)
{
    ++scans;
    changed = false;
    racy = false;
    scannedFolder = folder;
    scanStart = clock.wallTimeNow();

    stamps.clear();
    filesSeen = 0;
    names = leading;
    positions.clear();
    for (int i = 0; i < names.size(); ++i)
        positions.emplace (names[i], i);

    const int fd = openFolder (folder.c_str(), true);
    if (fd < 0)
    {
        // Missing, or there but not to be opened: either way, what it is now
        // is recorded, so that it is read again once it changes.
        struct stat info;
        addStamp (folder, ::stat (folder.c_str(), &info) == 0 ? &info : nullptr);
        return;
    }
    scanFolder (fd, folder, {});
}

void PresetFolderList::addStamp (const std::string& path, const struct stat* info)
{
    if (info == nullptr || ! S_ISDIR (info->st_mode))
    {
        stamps.push_back ({ path, false, 0, 0, {}, {} });
        return;
    }

    stamps.push_back ({ path, true, info->st_dev, info->st_ino, info->st_mtim, info->st_ctim });
    if (isNear (info->st_mtim, scanStart, settleSeconds) || isNear (info->st_ctim, scanStart, settleSeconds))
        racy = true;
}

// Reads the whole folder and closes it before descending, so a deep tree
// holds one descriptor at a time. The system's calls rather than the
// framework's directory search, which builds its strings from the raw entry
// names: a name that is not UTF-8 makes it write past the end of the string
// it allocated.
void PresetFolderList::scanFolder (int fd, const std::string& path, const std::string& prefix)
{
    struct stat info;
    if (::fstat (fd, &info) != 0)
    {
        ::close (fd);
        return;
    }
    addStamp (path, &info);

    DIR* dir = ::fdopendir (fd);
    if (dir == nullptr)
    {
        ::close (fd);
        return;
    }

    struct Entry
    {
        std::string name;
        bool isFolder;
    };
    std::vector<Entry> entries;

    while (const auto* entry = ::readdir (dir))
    {
        const char* name = entry->d_name;
        if (std::strcmp (name, ".") == 0 || std::strcmp (name, "..") == 0)
            continue;

        auto type = entry->d_type;
        if (type == DT_UNKNOWN)
        {
            struct stat entryInfo;
            if (::fstatat (::dirfd (dir), name, &entryInfo, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            type = S_ISDIR (entryInfo.st_mode) ? DT_DIR : S_ISREG (entryInfo.st_mode) ? DT_REG : DT_UNKNOWN;
        }

        // Links are not followed: a linked file or folder could lead outside
        // the preset folder, where a preset is neither loaded nor saved, and
        // a link loop would list names without end.
        if (type == DT_DIR || (type == DT_REG && endsWithXml (name, std::strlen (name))))
            entries.push_back ({ name, type == DT_DIR });
    }
    ::closedir (dir);

    for (const auto& entry : entries)
    {
        if (! entry.isFolder)
        {
            ++filesSeen;
            addFile (prefix + entry.name);
            continue;
        }

        const auto subfolder = path + "/" + entry.name;
        const int subfolderFd = openFolder (subfolder.c_str(), false);
        if (subfolderFd >= 0)
        {
            scanFolder (subfolderFd, subfolder, prefix + entry.name + "/");
        }
        else
        {
            // Not to be opened now (no permission): listed once that changes.
            struct stat subfolderInfo;
            if (::lstat (subfolder.c_str(), &subfolderInfo) == 0)
                addStamp (subfolder, &subfolderInfo);
        }
    }
}

void PresetFolderList::addFile (const std::string& relativePath)
{
    // A file name that is not UTF-8 is no preset: the framework would read
    // it as other characters (a lone continuation byte as the end of the
    // text, an overlong form as "/"), naming some other file, or write it
    // into a host state as references to no character.
    if (! isWellFormedUtf8 (relativePath.data(), relativePath.size()))
        return;

    const auto name = juce::String::fromUTF8 (relativePath.data(), (int) relativePath.size() - 4);
    if (! accepts (name))
        return;

    if (positions.emplace (name, names.size()).second)
        names.add (name);
}
} // namespace vexolund
