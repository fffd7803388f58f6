#include "documents/VexolundSettingsFile.h"

#include "documents/VexolundBoundedFileRead.h"
#include "documents/VexolundUtf8.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <optional>

namespace vexolund
{
namespace
{
    const SettingsValueKind* findKind (const juce::String& key)
    {
        for (const auto& kind : settingsValueKinds)
            if (key == kind.key)
                return &kind;
        return nullptr;
    }

    // The bytes of the text as they are. (String::getNumBytesAsUTF8 counts
    // what the text decodes to, which for bytes that are not well-formed
    // UTF-8 is another number.)
    std::size_t rawSize (const juce::String& text) { return std::strlen (text.toRawUTF8()); }

    // The document that JUCE's PropertiesFile::saveAsXml writes for this one
    // value: a value that parses as XML goes in as an element, any other as
    // the "val" attribute.
    juce::MemoryBlock savedAlone (const juce::String& key, const juce::String& value)
    {
        juce::XmlElement document ("PROPERTIES");
        auto* element = document.createNewChildElement ("VALUE");
        element->setAttribute ("name", key);

        if (auto child = juce::parseXML (value))
            element->addChildElement (child.release());
        else
            element->setAttribute ("val", value);

        juce::MemoryOutputStream out;
        document.writeTo (out, {});
        return out.getMemoryBlock();
    }

    // JUCE's writer parses every value to see whether it is XML. Its parser
    // gives up at once on text that starts with a visible ASCII character
    // other than "<"; anything else (a "<", white space, a character beyond
    // ASCII, where the C library's locale decides what is white space) it
    // reads on.
    bool parserStopsAtOnce (const juce::String& text)
    {
        const auto first = (unsigned char) text.toRawUTF8()[0];
        return first == 0 || (first > ' ' && first < 0x7f && first != '<');
    }

    // Whether the program may keep the value: a file that holds it reads
    // back, and nothing in it reaches JUCE's parser unchecked. Only the
    // device setup, the one XML value, is parsed, after its own check. The
    // writer decodes each value as UTF-8, so one that is not well-formed
    // would come out as references to surrogates or beyond U+10FFFF, or cut
    // off.
    bool isStorableValue (const juce::String& key, const juce::String& value)
    {
        const auto* kind = findKind (key);
        if (kind == nullptr || ! isWellFormedUtf8 (value))
            return false;

        if (key == "audioSetup")
        {
            if (value.isNotEmpty()
                && ! isAcceptableXmlDocument (value.toRawUTF8(), rawSize (value), deviceSetupDocumentLimits))
                return false;
        }
        else if (! parserStopsAtOnce (value))
        {
            return false;
        }

        const auto saved = savedAlone (key, value);
        return isAcceptableXmlDocument (saved.getData(), saved.getSize(), kind->savedLimits);
    }

    bool holdsOnlyStorableValues (juce::PropertySet& settings)
    {
        const auto& properties = settings.getAllProperties();
        for (int i = 0; i < properties.size(); ++i)
            if (! isStorableValue (properties.getAllKeys()[i], properties.getAllValues()[i]))
                return false;
        return true;
    }

    // The settings as the app keeps them: every change drops whatever value
    // the file would not read back with, before the change can be saved.
    class SettingsFile final : public juce::PropertiesFile
    {
    public:
        using PropertiesFile::PropertiesFile;

    protected:
        void propertyChanged() override
        {
            {
                const juce::ScopedLock sl (getLock());
                auto& values = getAllProperties();
                for (int i = values.size(); --i >= 0;)
                    if (! isStorableValue (values.getAllKeys()[i], values.getAllValues()[i]))
                        values.remove (i);
            }

            PropertiesFile::propertyChanged();
        }
    };

    // JUCE's plug-in holder decodes "filterState" with MemoryBlock::fromBase64Encoding,
    // which allocates whatever byte count the text announces before its dot: a
    // damaged settings file ("-5.AAAA", "99999999999.AAAA") would abort the app
    // or claim gigabytes at start-up. A value whose announced size is not a
    // positive count that its own text could hold is not a host state; drop it
    // before the holder reads it.
    void dropImplausibleFilterState (juce::PropertySet& settings)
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

    constexpr int maxSetAsideCopies = 99;

    // Renames the file to the first free name of "<name>.damaged",
    // "<name>.damaged-2", ... without ever replacing a file, also against
    // another instance of the app doing the same at the same moment.
    // Returns the new name, or no file and the reason.
    juce::File moveAside (const juce::File& file, juce::String& failure)
    {
        for (int n = 1; n <= maxSetAsideCopies; ++n)
        {
            const auto aside = file.getSiblingFile (file.getFileName() + ".damaged"
                                                    + (n == 1 ? juce::String() : "-" + juce::String (n)));
            const auto* from = file.getFullPathName().toRawUTF8();
            const auto* to = aside.getFullPathName().toRawUTF8();

            int result = renameat2 (AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
            if (result != 0 && (errno == EINVAL || errno == ENOSYS))
            {
                // A file system without the flag: the same, but another
                // instance could take the name in between.
                if (aside.exists())
                    continue;
                result = std::rename (from, to);
            }

            if (result == 0)
                return aside;
            if (errno != EEXIST)
            {
                failure = std::strerror (errno);
                return {};
            }
        }

        failure = "no free name up to .damaged-" + juce::String (maxSetAsideCopies);
        return {};
    }

    OpenedSettings setAside (const juce::File& file, const juce::PropertiesFile::Options& options)
    {
        OpenedSettings opened;
        juce::String failure;
        opened.setAside = moveAside (file, failure);

        const auto what = juce::String (JucePlugin_Name) + ": the settings file " + file.getFullPathName()
                          + " is damaged or not as this program writes it; ";

        if (opened.setAside != juce::File())
        {
            opened.settings = std::make_unique<SettingsFile> (options);
            opened.notice = what + "it was moved to " + opened.setAside.getFullPathName()
                            + " and the app starts with default settings.";
        }
        else
        {
            // Without a file of its own the settings neither read nor write
            // anything: the refused file stays as it is.
            opened.settings = std::make_unique<SettingsFile> (juce::File(), options);
            opened.notice = what + "it could not be moved aside (" + failure
                            + "), so the app starts with default settings and will not save them.";
        }

        return opened;
    }
} // namespace

juce::PropertiesFile::Options settingsFileOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = JucePlugin_Name;
    options.filenameSuffix = ".settings";
    options.folderName = "~/.config";
    options.osxLibrarySubFolder = "Application Support";
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.millisecondsBeforeSaving = 3000;
    return options;
}

OpenedSettings openSettingsFile (const juce::PropertiesFile::Options& options)
{
    const auto file = options.getDefaultFile();

    if (file.existsAsFile())
    {
        const auto bytes = readFileAtMost (file, settingsDocumentLimits.maxBytes);
        if (! bytes || ! isAcceptableXmlDocument (bytes->getData(), bytes->getSize(), settingsDocumentLimits))
            return setAside (file, options);
    }

    // The file passed the check (or there is none): JUCE's reader may have it.
    OpenedSettings opened;
    opened.settings = std::make_unique<SettingsFile> (options);

    // Another root than JUCE's: JUCE would read nothing and replace it.
    if (! opened.settings->isValidFile() || ! holdsOnlyStorableValues (*opened.settings))
    {
        opened.settings.reset(); // nothing changed, so nothing is saved
        return setAside (file, options);
    }

    dropImplausibleFilterState (*opened.settings);
    return opened;
}
} // namespace vexolund
