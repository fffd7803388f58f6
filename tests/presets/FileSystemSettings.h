#pragma once

// Settings that a user meets and a test run as root does not by itself: an
// ordinary user's file rights, a read-only or full file system, a file size
// limit. Each runs one call on a thread of its own (or around it), so that
// nothing outside the call, no other test and no other process, sees it.

#include <gtest/gtest.h>

#include <csignal>
#include <linux/capability.h>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace vexotest
{
// Runs the call on a thread of its own without the rights that let root
// read, search and write any folder and change any file's group: file
// permissions are checked against the calling thread's capabilities alone.
// For a user who is not root this changes nothing, and the permissions
// apply anyway.
template <typename Call>
void callWithoutRootsFileRights (Call&& call)
{
    std::thread worker (
        [&]
        {
            __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
            __user_cap_data_struct data[2] {};
            if (::syscall (SYS_capget, &header, data) == 0)
            {
                data[0].effective &=
                    ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER) | (1u << CAP_CHOWN));
                ::syscall (SYS_capset, &header, data);
            }
            call();
        });
    worker.join();
}

// Runs the call with files limited to a few bytes: a write stops midway.
template <typename Call>
void callWithFilesLimitedTo (rlim_t bytes, Call&& call)
{
    rlimit before {};
    ASSERT_EQ (::getrlimit (RLIMIT_FSIZE, &before), 0);
    const auto previousHandler = std::signal (SIGXFSZ, SIG_IGN);
    rlimit limited = before;
    limited.rlim_cur = bytes;
    ASSERT_EQ (::setrlimit (RLIMIT_FSIZE, &limited), 0);
    call();
    ::setrlimit (RLIMIT_FSIZE, &before);
    std::signal (SIGXFSZ, previousHandler);
}

// What a thread with mounts of its own put over the folder.
enum class OwnMount
{
    readOnly, // the folder itself, mounted again read-only
    noRoomForMore // an empty file system that takes no further file or folder
};

// Runs the call on a thread with a mount namespace of its own, in which the
// folder is replaced as asked; the mounts end with the thread. Needs root
// (CAP_SYS_ADMIN): returns false, without calling, where the system refuses.
template <typename Call>
bool callWithOwnMount (const std::string& folder, OwnMount kind, Call&& call)
{
    bool mounted = false;
    std::thread worker (
        [&]
        {
            if (::unshare (CLONE_FS | CLONE_NEWNS) != 0
                || ::mount (nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
                return;

            if (kind == OwnMount::readOnly)
                mounted = ::mount (folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0
                          && ::mount (nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
            else
                mounted = ::mount ("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k,nr_inodes=1") == 0;

            if (mounted)
                call();
        });
    worker.join();
    return mounted;
}
} // namespace vexotest
