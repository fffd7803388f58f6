// The one way outside files are read whole. See VexolundBoundedFileRead.h.

#include "documents/VexolundBoundedFileRead.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vexolund
{
std::optional<juce::MemoryBlock> readFileAtMost (const juce::File& file, std::size_t maxBytes)
{
    // Opened without blocking: a FIFO would wait for a writer forever. Only a
    // regular file is read: a device (/dev/zero, a terminal) has no end or
    // answers at its own pace.
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return {};

    struct stat info;
    if (::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode))
    {
        ::close (fd);
        return {};
    }

    // Never more than one byte beyond the limit, however large the file.
    juce::MemoryBlock bytes (std::min ((std::size_t) std::max ((off_t) 0, info.st_size), maxBytes) + 1);
    std::size_t size = 0;
    bool failed = false;

    while (size <= maxBytes)
    {
        if (size == bytes.getSize())
            bytes.setSize (std::min (2 * size, maxBytes + 1));

        const auto got = ::read (fd, static_cast<char*> (bytes.getData()) + size, bytes.getSize() - size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            failed = true;
        if (got <= 0)
            break;
        size += (std::size_t) got;
    }

    ::close (fd);
    if (failed || size > maxBytes)
        return {};

    bytes.setSize (size);
    return bytes;
}
} // namespace vexolund
