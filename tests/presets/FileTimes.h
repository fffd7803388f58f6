#pragma once

// Time as the preset list sees it: a clock of the test's own for its timing
// rules, and the file system's own clock, which stamps folders in steps.

#include "presets/VexolundPresetFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>

namespace vexotest
{
inline timespec plusSeconds (timespec time, double seconds)
{
    const auto whole = (time_t) std::floor (seconds);
    time.tv_sec += whole;
    time.tv_nsec += (long) ((seconds - (double) whole) * 1.0e9);
    if (time.tv_nsec >= 1000000000L)
    {
        time.tv_nsec -= 1000000000L;
        ++time.tv_sec;
    }
    return time;
}

inline timespec realTimeNow()
{
    timespec now {};
    ::clock_gettime (CLOCK_REALTIME, &now);
    return now;
}

inline bool isLater (const timespec& a, const timespec& b)
{
    return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

// The list's two clocks, moved by the test alone. Every reading of the
// steady clock moves it on by msPerReading: what the look that the list
// times costs. The wall clock starts a minute ahead, so that every folder
// the test made has settled.
class TestClock : public vexolund::PresetFolderClock
{
public:
    double millisecondsNow() const override
    {
        const double t = ms;
        ms += msPerReading;
        return t;
    }
    timespec wallTimeNow() const override { return wall; }

    mutable double ms = 1.0e6;
    double msPerReading = 0.0;
    timespec wall = plusSeconds (realTimeNow(), 60.0);
};

// Returns once a change made now gets a later time than the folder has, so
// that it shows in the folder's times. File systems stamp from a clock that
// moves in steps (a kernel tick, up to a second or two on some), and on most
// kernels in use a change within the step of the one before keeps the
// folder's times as they were. Only then does an outside change made after
// a look at a settled folder tell itself by the folder's times alone, as it
// does for a user, whose changes come seconds apart. The probe is touched
// in probeFolder (outside the watched tree, on its file system) until its
// own status-change time has passed the folder's.
inline void waitForTheNextFileTime (const juce::File& folder, const juce::File& probeFolder)
{
    struct stat info
    {
    };
    ASSERT_EQ (::stat (folder.getFullPathName().toRawUTF8(), &info), 0) << folder.getFullPathName();
    const auto latest = isLater (info.st_mtim, info.st_ctim) ? info.st_mtim : info.st_ctim;

    const auto probe = probeFolder.getChildFile (".file-time-probe").getFullPathName();
    const int fd = ::open (probe.toRawUTF8(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE (fd, 0) << probe;

    const auto deadline = plusSeconds (realTimeNow(), 60.0);
    bool passed = false;
    while (! passed && ! isLater (realTimeNow(), deadline))
    {
        struct stat touched
        {
        };
        if (::futimens (fd, nullptr) != 0 || ::fstat (fd, &touched) != 0)
            break;
        passed = isLater (touched.st_ctim, latest);
        if (! passed)
        {
            const timespec pause { 0, 1000000L };
            ::nanosleep (&pause, nullptr);
        }
    }
    ::close (fd);
    ASSERT_TRUE (passed) << "the file system's clock did not pass the folder's times within 60 s";
}
} // namespace vexotest
