#include "presets/VexolundPresetManager.h"

#include "documents/VexolundBoundedFileRead.h"
#include "documents/VexolundDecimalNumber.h"
#include "documents/VexolundSavedSize.h"
#include "documents/VexolundUtf8.h"
#include "documents/VexolundXmlGate.h"
#include "processor/VexolundParameters.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
struct FactoryPreset
{
    const char* name;
    float values[vexolund::numParameters];
};

// Column order of the factory rows.
constexpr const char* parameterIds[vexolund::numParameters] = {
    vexolund::ParamIds::sub,      vexolund::ParamIds::body,   vexolund::ParamIds::bite,  vexolund::ParamIds::movement,
    vexolund::ParamIds::monoLows, vexolund::ParamIds::follow, vexolund::ParamIds::drive, vexolund::ParamIds::killTrench,
    vexolund::ParamIds::mix,      vexolund::ParamIds::output
};

// The first row must stay equal to the parameter defaults: "INIT" loads it.
constexpr FactoryPreset factoryPresets[] = {
    // name, then the values in parameterIds order, each in its parameter's own range
    { "Factory/01 Deep Foundation", { 0.45f, 0.35f, 0.2f, 0.15f, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f } },
    { "Factory/02 Bass Glue", { 0.28f, 0.48f, 0.08f, 0.35f, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f, -1.0f } },
    { "Factory/03 Small Speaker", { 0.08f, 0.62f, 0.64f, 0.18f, 1.0f, 0.0f, 1.0f, 1.0f, 0.9f, -2.5f } },
    { "Factory/04 Wreck the Trawl", { 0.58f, 0.72f, 0.72f, 0.6f, 1.0f, 1.0f, 1.0f, 1.0f, 0.82f, -4.0f } },
};

// Makes a child's "value" a number in the range, or removes it. A text is
// read strictly (an exponent too large for a double gives an infinity, which
// the clamp turns into the range's end); "nan", "inf" and anything else that
// is no decimal number count as missing, as does a number that is not finite.
void readParameterValue (juce::ValueTree child, const juce::NormalisableRange<float>& range)
{
    const auto* value = child.getPropertyPointer ("value");
    if (value == nullptr)
        return;

    std::optional<double> number;
    if (value->isString())
    {
        const auto text = value->toString();
        number = vexolund::readDecimalNumber (text.toRawUTF8(), text.getNumBytesAsUTF8());
    }
    else if (value->isDouble() || value->isInt() || value->isInt64() || value->isBool())
    {
        const double d = *value;
        if (! std::isnan (d))
            number = d;
    }

    if (! number.has_value())
    {
        child.removeProperty ("value", nullptr);
        return;
    }

    child.setProperty ("value", juce::jlimit ((double) range.start, (double) range.end, *number), nullptr);
}

bool isDecimalDigit (juce::juce_wchar c) { return c >= '0' && c <= '9'; }

// Why SAVE refuses a name by its spelling alone, or nothing. A name that
// starts at the root or climbs with ".." is never a path below the preset
// folder, so no listed preset has one; a leading "~" is an ordinary
// character of a file's name here, as names are joined by hand.
juce::String spellingRefusal (const juce::String& name)
{
    if (name.isEmpty())
        return "the preset has no name";
    if (name.startsWithChar ('/'))
        return "the name begins with \"/\"";

    juce::StringArray parts;
    parts.addTokens (name, "/", {});
    if (parts.contains (".."))
        return "the name has a \"..\" part";
    return {};
}

juce::Result systemFailure (int error) { return juce::Result::fail (std::strerror (error)); }

// Makes the folder and every missing level above it, as "mkdir -p" does, and
// tells the first step that failed in the system's words: the later open
// of a file in a folder that could not be made would only say that the
// folder is missing. (The framework's createDirectory would call a file
// standing where a folder should be "File exists"; here it is "Not a
// directory", as the open of a file below it says.)
juce::Result createFolders (std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();

    struct stat info;
    if (::stat (path.c_str(), &info) == 0)
        return S_ISDIR (info.st_mode) ? juce::Result::ok() : systemFailure (ENOTDIR);
    if (errno != ENOENT)
        return systemFailure (errno);

    const auto slash = path.find_last_of ('/');
    if (slash != std::string::npos && slash > 0)
    {
        const auto parent = createFolders (path.substr (0, slash));
        if (parent.failed())
            return parent;
    }

    if (::mkdir (path.c_str(), 0777) == 0)
        return juce::Result::ok();
    const int error = errno;
    // Made by someone else in the meantime.
    if (error == EEXIST && ::stat (path.c_str(), &info) == 0)
        return S_ISDIR (info.st_mode) ? juce::Result::ok() : systemFailure (ENOTDIR);
    return systemFailure (error);
}

// Where a path really leads: symbolic links and ".." resolved by the system
// for the part that exists; the missing rest cannot hold links, so it is
// appended as it stands. An invalid file means the path cannot be trusted
// (a dangling link, a climb through missing folders).
juce::File resolveThroughLinks (const juce::File& file)
{
    juce::StringArray missing;
    auto existing = file;

    for (;;)
    {
        struct stat info;
        if (::lstat (existing.getFullPathName().toRawUTF8(), &info) == 0)
            break;

        const auto parent = existing.getParentDirectory();
        if (parent == existing)
            return {};

        missing.insert (0, existing.getFileName());
        existing = parent;
    }

    char resolved[PATH_MAX];
    if (::realpath (existing.getFullPathName().toRawUTF8(), resolved) == nullptr)
        return {};

    // With its length: built from bytes alone, a string of a path that is not
    // UTF-8 would be written past its end.
    auto result = juce::File (juce::String::fromUTF8 (resolved, (int) std::strlen (resolved)));

    for (const auto& part : missing)
    {
        if (part == "..")
            return {};
        // Joined by hand: getChildFile would read a leading "~" or "." in a
        // folder name as a path of its own.
        if (part.isNotEmpty() && part != ".")
            result = juce::File (result.getFullPathName() + "/" + part);
    }

    return result;
}

// The mode and group that a replacement takes from the file it replaces, so
// that saving never opens a private preset to other users. The group is
// kept where the user may set it; where not, the group's rights shrink to
// what every other user has, as the file's new group is another one.
int keepPermissionsOf (int fd, const struct stat& earlier)
{
    auto mode = earlier.st_mode & 0777;
    if (::fchown (fd, (uid_t) -1, earlier.st_gid) != 0)
        mode &= ~(mode_t) 070 | ((mode & 07) << 3);
    return ::fchmod (fd, mode) == 0 ? 0 : errno;
}

// Writes the document into a new file beside the target and renames it over
// the target, so that an earlier file survives a failed write. The
// framework's own temporary file would add 13 bytes to the name, and a preset
// whose name is as long as the system allows could never be saved: this one
// has the target's length, with "~" and three hex digits in place of ".xml".
// Created exclusively, so it never overwrites or follows anything; the
// rename replaces the target's directory entry, never what a link there
// points to. A replacement keeps the earlier file's permissions (set before
// a byte is written); a new file gets the usual 0666 less the umask. On
// failure the temporary file is gone and the result holds the system's
// reason.
juce::Result writeReplacing (const juce::XmlElement& xml, const juce::File& target)
{
    juce::MemoryOutputStream text;
    xml.writeTo (text);

    const auto folder = target.getParentDirectory().getFullPathName();
    const auto stem = target.getFileName().dropLastCharacters (4);

    struct stat earlier;
    const bool replaces = ::stat (target.getFullPathName().toRawUTF8(), &earlier) == 0 && S_ISREG (earlier.st_mode);

    for (int attempt = 0; attempt < 16; ++attempt)
    {
        const auto suffix = juce::String::toHexString (juce::Random::getSystemRandom().nextInt (0x1000));
        // Joined by hand: getSiblingFile would read a leading "~" of the name
        // as a home folder.
        const auto temporary = folder + "/" + stem + "~" + suffix.paddedLeft ('0', 3);
        const auto* path = temporary.toRawUTF8();

        const int fd = ::open (path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, replaces ? 0600 : 0666);
        if (fd < 0)
        {
            if (errno == EEXIST)
                continue;
            return systemFailure (errno);
        }

        int error = replaces ? keepPermissionsOf (fd, earlier) : 0;
        const auto* bytes = static_cast<const char*> (text.getData());
        auto remaining = text.getDataSize();
        while (error == 0 && remaining > 0)
        {
            const auto written = ::write (fd, bytes, remaining);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
            {
                error = written < 0 ? errno : ENOSPC;
                break;
            }
            bytes += written;
            remaining -= (size_t) written;
        }

        if (error == 0 && ::fsync (fd) != 0)
            error = errno;
        if (::close (fd) != 0 && error == 0)
            error = errno;
        if (error == 0 && ::rename (path, target.getFullPathName().toRawUTF8()) != 0)
            error = errno;

        if (error == 0)
            return juce::Result::ok();

        ::unlink (path);
        return systemFailure (error);
    }

    return juce::Result::fail ("no free name for a temporary file");
}

juce::StringArray factoryNames()
{
    juce::StringArray names;
    for (const auto& row : factoryPresets)
        names.add (row.name);
    return names;
}
} // namespace

VexolundPresetManager::VexolundPresetManager (juce::AudioProcessorValueTreeState& stateToUse,
                                              const vexolund::PresetFolderClock& folderClock)
    : apvts (stateToUse)
    , currentPresetName (vexolund::initialPresetName)
    , folderList (factoryNames(), &isPresetName, folderClock)
{
    defaultState = apvts.copyState();
    captureReference();
    presetDirectory().createDirectory();
}

void VexolundPresetManager::captureReference() { referenceState = apvts.copyState(); }

void VexolundPresetManager::loadFactoryPreset (const juce::String& name)
{
    for (const auto& row : factoryPresets)
    {
        if (name != juce::String (row.name))
            continue;

        // Start from the defaults so that whatever a user file brought into
        // the tree (another root tag, extra attributes or children) is gone.
        apvts.replaceState (defaultState.createCopy());

        for (size_t i = 0; i < vexolund::numParameters; ++i)
            if (auto* parameter = apvts.getParameter (parameterIds[i]))
                parameter->setValueNotifyingHost (parameter->convertTo0to1 (row.values[i]));

        currentPresetName = row.name;
        captureReference();
        return;
    }
}

juce::String VexolundPresetManager::getPresetDisplayName (const juce::String& name) const
{
    const juce::String prefix ("Factory/");
    const auto prefixStart = name.indexOf (prefix);
    const auto s = prefixStart >= 0 ? name.substring (prefixStart + prefix.length()) : name;

    if (s.length() < 4)
        return s;

    if (isDecimalDigit (s[0]) && isDecimalDigit (s[1]) && s[2] == ' ')
        return s.substring (3);

    return s;
}

bool VexolundPresetManager::isModified() const
{
    if (! referenceState.isValid())
        return false;
    return ! apvts.copyState().isEquivalentTo (referenceState);
}

juce::File VexolundPresetManager::presetDirectory() const
{
    return vexolund::userConfigurationFolder().getChildFile ("Vexolund").getChildFile ("Presets");
}

bool VexolundPresetManager::isPresetName (const juce::String& name)
{
    return vexolund::isWellFormedUtf8 (name)
           && vexolund::savedAttributeTextSize (name) <= vexolund::maxSavedPresetNameTextBytes;
}

juce::File VexolundPresetManager::presetFileInsideFolder (const juce::String& name) const
{
    if (! isPresetName (name))
        return {};

    const auto folder = presetDirectory();
    // Joined by hand: getChildFile would read a leading "~" of the name as a
    // home folder, and a listed preset "~tilde" would never load.
    const auto file = juce::File (folder.getFullPathName() + "/" + name + ".xml");

    const auto realFolder = resolveThroughLinks (folder);
    const auto realFile = resolveThroughLinks (file);

    if (realFolder == juce::File() || realFile == juce::File() || ! realFile.isAChildOf (realFolder))
        return {};

    return file;
}

juce::StringArray VexolundPresetManager::getAvailablePresets() const { return folderList.update (presetDirectory()); }

int VexolundPresetManager::indexOfPreset (const juce::String& name) const
{
    folderList.update (presetDirectory());
    return folderList.indexOf (name);
}

namespace
{
// Made once: an identifier made from text looks its name up in the
// framework's name pool, under a lock, every time.
const juce::Identifier& idProperty()
{
    static const juce::Identifier id ("id");
    return id;
}

// The child that a parameter's value goes into: the last one naming it.
juce::ValueTree boundChild (const juce::ValueTree& state, const char* id)
{
    for (int i = state.getNumChildren(); --i >= 0;)
        if (state.getChild (i).getProperty (idProperty()).toString() == id)
            return state.getChild (i);
    return {};
}
} // namespace

bool VexolundPresetManager::isSavableTree (const juce::ValueTree& tree)
{
    // The tree as it will be saved: every parameter in a child of its own,
    // with a value. The framework appends a bare child for each parameter that
    // no child names, and replaceState writes the values. A host state also
    // names the current preset on the root, which the counts must allow for
    // (its bytes have a share of their own).
    auto saved = tree.createCopy();
    for (const auto* id : parameterIds)
    {
        auto child = boundChild (saved, id);
        if (! child.isValid())
        {
            child = juce::ValueTree ("PARAM");
            child.setProperty ("id", id, nullptr);
            saved.appendChild (child, nullptr);
        }
        if (! child.hasProperty ("value"))
            child.setProperty ("value", 0.0, nullptr);
    }

    if (vexolund::savedElementSizeBound (saved) > vexolund::maxSavedTreeBytes)
        return false;

    if (! saved.hasProperty ("currentPreset"))
        saved.setProperty ("currentPreset", {}, nullptr);
    return vexolund::fitsDocumentCounts (saved);
}

bool VexolundPresetManager::replaceState (const juce::ValueTree& tree)
{
    if (! isSavableTree (tree))
        return false;

    // The framework would read each "value" text with its own number
    // reader, which lets "nan" through the range clamp and overflows on
    // long exponents; and a value out of a float's range is undefined when
    // the framework narrows it. So every value that binds a parameter is
    // read here: a number is clamped to the parameter's range, anything else
    // is dropped so that the parameter takes its default.
    for (auto child : tree)
        if (auto* parameter = apvts.getParameter (child.getProperty (idProperty()).toString()))
            readParameterValue (child, parameter->getNormalisableRange());

    apvts.replaceState (tree);

    // The framework gives a parameter that no child named a bare "PARAM"
    // child, and writes a "value" into the tree only for parameters whose
    // value changed. A child left without its value would make every later
    // copy differ from a snapshot taken now, so the modified marker could
    // never clear, and host states and preset files would lose the value.
    // Write the current value into the child each parameter is bound to:
    // the last one naming it. Writing into an earlier duplicate would make
    // the framework bind the parameter to that one, and every later edit
    // would go there while the stale last child wins the next load.
    for (const auto* id : parameterIds)
    {
        const auto* value = apvts.getRawParameterValue (id);
        auto child = boundChild (apvts.state, id);
        if (value == nullptr || ! child.isValid())
            continue;

        const double current = (double) value->load();
        if (! child.hasProperty ("value") || (double) child["value"] != current)
            child.setProperty ("value", current, nullptr);
    }

    return true;
}

void VexolundPresetManager::loadPreset (const juce::String& name)
{
    const auto file = presetFileInsideFolder (name);

    if (file != juce::File() && file.existsAsFile())
    {
        // The bytes are checked before the framework's parser sees them; a
        // file the check refuses counts as malformed. Parsed from memory
        // rather than from the file, so nothing can pull in other files.
        // A larger file than a document may be is not read beyond the limit.
        std::unique_ptr<juce::XmlElement> xml;
        if (const auto bytes = vexolund::readFileAtMost (file, vexolund::stateDocumentLimits.maxBytes))
            xml = vexolund::parseCheckedXml (bytes->getData(), bytes->getSize());

        if (xml != nullptr && replaceState (vexolund::treeFromCheckedXml (*xml)))
        {
            currentPresetName = name;
            captureReference();
            return;
        }
    }

    loadFactoryPreset (name);
}

juce::Result VexolundPresetManager::saveCurrentPreset()
{
    const auto name = currentPresetName.trim();

    if (const auto refusal = spellingRefusal (name); refusal.isNotEmpty())
        return juce::Result::fail (refusal);

    const auto file = presetFileInsideFolder (name);

    if (file == juce::File())
        return juce::Result::fail ("the name leads outside the preset folder");

    if (const auto made = createFolders (file.getParentDirectory().getFullPathName().toStdString()); made.failed())
        return made;

    // A link swapped in while the folders were being created must not
    // redirect the write, so the file is judged once more just before it.
    if (presetFileInsideFolder (name) != file)
        return juce::Result::fail ("the name leads outside the preset folder");

    const auto state = apvts.copyState();
    auto xml = state.isValid() ? state.createXml() : nullptr;
    if (xml == nullptr)
        return juce::Result::fail ("the state could not be written");

    const auto written = writeReplacing (*xml, file);

    // The list shows a new file at once, whatever the folder's time says.
    folderList.markChanged();

    // Only a file that is really there takes the name and clears the marker:
    // otherwise the user would believe the edits kept.
    if (written.failed())
        return written;

    currentPresetName = name;
    captureReference();
    return written;
}
