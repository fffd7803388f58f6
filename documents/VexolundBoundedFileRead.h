#pragma once

// Reading a whole outside file (a preset, the settings file, the system's
// list of user folders) into memory, within a byte limit and without ever
// waiting on what is not a regular file.

#include <juce_core/juce_core.h>

#include <cstddef>
#include <optional>

namespace vexolund
{
// A file's bytes, or nothing when it is no regular file (a folder, a FIFO, a
// socket, a device; a link counts as what it leads to), cannot be read whole
// or holds more than maxBytes. Never blocks on opening, and never reads more
// than one byte beyond the limit, however large the file.
std::optional<juce::MemoryBlock> readFileAtMost (const juce::File& file, std::size_t maxBytes);
} // namespace vexolund
