#pragma once

#include <array>
#include <cstddef>

namespace vexolund
{
// The ten parameter IDs, in host order (host index = position). Every
// parameter, preset row, state tree and attachment addresses parameters by
// these strings; nothing else spells them.
namespace ParamIds
{
    inline constexpr const char* sub = "sub";
    inline constexpr const char* body = "body";
    inline constexpr const char* bite = "bite";
    inline constexpr const char* movement = "movement";
    inline constexpr const char* monoLows = "monoLows";
    inline constexpr const char* follow = "follow";
    inline constexpr const char* drive = "drive";
    inline constexpr const char* killTrench = "killTrench";
    inline constexpr const char* mix = "mix";
    inline constexpr const char* output = "output";
} // namespace ParamIds

inline constexpr std::size_t numParameters = 10;

inline constexpr std::array<const char*, numParameters> parameterIdsInHostOrder {
    ParamIds::sub,    ParamIds::body,  ParamIds::bite,       ParamIds::movement, ParamIds::monoLows,
    ParamIds::follow, ParamIds::drive, ParamIds::killTrench, ParamIds::mix,      ParamIds::output
};

// Host indices, for code that walks the cached parameter pointers.
enum ParamIndex : std::size_t
{
    subIndex,
    bodyIndex,
    biteIndex,
    movementIndex,
    monoLowsIndex,
    followIndex,
    driveIndex,
    killTrenchIndex,
    mixIndex,
    outputIndex
};

inline constexpr const char* stateTreeType = "Vexolund";
inline constexpr const char* initialPresetName = "Factory/01 Deep Foundation";
} // namespace vexolund
