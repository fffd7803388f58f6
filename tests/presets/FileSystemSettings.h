#pragma once

// Settings that a user meets and a test run as root does not by itself: an
// ordinary user's file rights, a read-only or full file system, a file size
// limit, a disk that cannot make a write lasting, a working folder of the
// thread's own. Each runs one call on a thread of its own (or around it), so that
// nothing outside the call, no other test and no other process, sees it.

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <linux/audit.h>
#include <linux/capability.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace vexotest
{
// Drops, for the calling thread alone, the rights that let root read,
// search and write any folder and change any file's group: file permissions
// are then checked against the thread's capabilities alone. For a user who
// is not root this changes nothing, and the permissions apply anyway.
inline void dropRootsFileRights()
{
    __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
    __user_cap_data_struct data[2] {};
    if (::syscall (SYS_capget, &header, data) == 0)
    {
        data[0].effective &=
            ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER) | (1u << CAP_CHOWN));
        ::syscall (SYS_capset, &header, data);
    }
}

// Runs the call on a thread of its own without root's file rights.
template <typename Call>
void callWithoutRootsFileRights (Call&& call)
{
    std::thread worker (
        [&]
        {
            dropRootsFileRights();
            call();
        });
    worker.join();
}

// Runs the call on a thread of its own, without root's file rights, whose
// working folder (and only its) is the given one: a file that the call
// makes by a relative path lands there, or fails there.
template <typename Call>
void callInWorkingFolder (const std::string& folder, Call&& call)
{
    std::thread worker (
        [&]
        {
            if (::unshare (CLONE_FS) != 0 || ::chdir (folder.c_str()) != 0)
            {
                ADD_FAILURE() << "no working folder of the thread's own at " << folder;
                return;
            }
            dropRootsFileRights();
            call();
        });
    worker.join();
}

// Runs the call on a thread of its own on which fsync and fdatasync fail
// with EIO, as they do when a disk cannot write the data back or a network
// share runs out of room after taking the writes. Returns false, without
// calling, where the system refuses the filter.
template <typename Call>
bool callWithFailingFsync (Call&& call)
{
#if defined(__x86_64__)
    constexpr std::uint32_t thisArchitecture = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
    constexpr std::uint32_t thisArchitecture = AUDIT_ARCH_AARCH64;
#else
    constexpr std::uint32_t thisArchitecture = 0;
#endif
    if (thisArchitecture == 0)
        return false;

    bool filtered = false;
    std::thread worker (
        [&]
        {
            sock_filter instructions[] = {
                BPF_STMT (BPF_LD | BPF_W | BPF_ABS, (std::uint32_t) offsetof (seccomp_data, arch)),
                BPF_JUMP (BPF_JMP | BPF_JEQ | BPF_K, thisArchitecture, 1, 0),
                BPF_STMT (BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
                BPF_STMT (BPF_LD | BPF_W | BPF_ABS, (std::uint32_t) offsetof (seccomp_data, nr)),
                BPF_JUMP (BPF_JMP | BPF_JEQ | BPF_K, __NR_fsync, 1, 0),
                BPF_JUMP (BPF_JMP | BPF_JEQ | BPF_K, __NR_fdatasync, 0, 1),
                BPF_STMT (BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EIO & SECCOMP_RET_DATA)),
                BPF_STMT (BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
            };
            sock_fprog program { (unsigned short) (sizeof (instructions) / sizeof (instructions[0])), instructions };
            // Without TSYNC the filter holds for this thread alone, and ends with it.
            filtered = ::prctl (PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0
                       && ::prctl (PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
            if (filtered)
                call();
        });
    worker.join();
    return filtered;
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
