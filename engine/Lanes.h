#pragma once

#include <cstdint>

// The voice runs both channels side by side in the lanes of one vector: lane 0 is the left
// channel, lane 1 the right, and lanes 2 and 3 repeat them so that no lane ever holds a value
// that could be slow (a denormal) or meaningless. Each lane's arithmetic is the scalar IEEE
// operation on that lane, in the same order, so the results are the scalar voice's bit for bit;
// only the instruction count halves.
using Lanes = float __attribute__((vector_size(16)));
using LaneMask = std::int32_t __attribute__((vector_size(16)));
using DoubleLanes = double __attribute__((vector_size(16)));
using DoubleLaneMask = std::int64_t __attribute__((vector_size(16)));

inline Lanes stereoLanes(float left, float right) noexcept
{
    return Lanes{left, right, left, right};
}

inline Lanes splatLanes(float value) noexcept
{
    return Lanes{value, value, value, value};
}

// The two double lanes rounded to float, repeated into the four float lanes.
inline Lanes lanesFromDoubles(DoubleLanes values) noexcept
{
    const auto left = static_cast<float>(values[0]);
    const auto right = static_cast<float>(values[1]);
    return stereoLanes(left, right);
}

inline DoubleLanes doublesFromLanes(Lanes values) noexcept
{
    return DoubleLanes{static_cast<double>(values[0]), static_cast<double>(values[1])};
}

inline Lanes absLanes(Lanes x) noexcept
{
    return reinterpret_cast<Lanes>(reinterpret_cast<LaneMask>(x) & 0x7fffffff);
}

// mask ? whenTrue : whenFalse, lane by lane.
inline Lanes selectLanes(LaneMask mask, Lanes whenTrue, Lanes whenFalse) noexcept
{
    return reinterpret_cast<Lanes>((mask & reinterpret_cast<LaneMask>(whenTrue))
                                   | (~mask & reinterpret_cast<LaneMask>(whenFalse)));
}

inline DoubleLanes selectLanes(DoubleLaneMask mask, DoubleLanes whenTrue, DoubleLanes whenFalse) noexcept
{
    return reinterpret_cast<DoubleLanes>((mask & reinterpret_cast<DoubleLaneMask>(whenTrue))
                                         | (~mask & reinterpret_cast<DoubleLaneMask>(whenFalse)));
}
