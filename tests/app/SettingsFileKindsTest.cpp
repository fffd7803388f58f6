// The settings file's path holding something other than a regular file: the
// app must start at once, never wait on a FIFO or read a device without
// end, and set the thing aside (never following a link) as it does a
// damaged file.

#include "documents/VexolundSettingsFile.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <functional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
struct Kind
{
    const char* what;
    std::function<void (const juce::File&)> make;
    mode_t typeAside; // what must stand at ".damaged": the thing itself
};

void makeFifo (const juce::File& at) { ASSERT_EQ (::mkfifo (at.getFullPathName().toRawUTF8(), 0644), 0); }

void makeSocket (const juce::File& at)
{
    const int fd = ::socket (AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE (fd, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const auto path = at.getFullPathName().toStdString();
    ASSERT_LT (path.size(), sizeof (address.sun_path));
    std::strcpy (address.sun_path, path.c_str());
    EXPECT_EQ (::bind (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)), 0);
    ::close (fd);
}

void makeLinkToZero (const juce::File& at) { ASSERT_EQ (::symlink ("/dev/zero", at.getFullPathName().toRawUTF8()), 0); }

TEST (SettingsFileKinds, NoRegularFileIsSetAsideWithoutWaitingOrFollowing)
{
    const Kind kinds[] = {
        { "a FIFO", makeFifo, S_IFIFO },
        { "a socket", makeSocket, S_IFSOCK },
        { "a link to /dev/zero", makeLinkToZero, S_IFLNK },
    };

    for (const auto& kind : kinds)
    {
        SCOPED_TRACE (kind.what);
        vexotest::ScopedTempHome home;
        const auto settings = home.getFolder().getChildFile (".config/Vexolund.settings");
        settings.getParentDirectory().createDirectory();
        kind.make (settings);

        const auto opened = vexolund::openSettingsFile();

        const auto aside = settings.getSiblingFile ("Vexolund.settings.damaged");
        EXPECT_EQ (opened.setAside, aside);
        EXPECT_TRUE (opened.notice.contains (settings.getFullPathName()));
        EXPECT_TRUE (opened.notice.contains (aside.getFullPathName()));

        struct stat info
        {
        };
        ASSERT_EQ (::lstat (aside.getFullPathName().toRawUTF8(), &info), 0);
        EXPECT_EQ (info.st_mode & S_IFMT, kind.typeAside) << "moved as it is, not what it leads to";
        EXPECT_NE (::lstat (settings.getFullPathName().toRawUTF8(), &info), 0) << "nothing left at the path";

        // The app goes on with settings of its own, which save as a file.
        ASSERT_NE (opened.settings, nullptr);
        opened.settings->setValue ("shouldMuteInput", true);
        EXPECT_TRUE (opened.settings->saveIfNeeded());
        EXPECT_TRUE (settings.existsAsFile());
    }
}
} // namespace
