#pragma once
// The library's colour values: red + 256 * green + 65536 * blue, or, with the top bit set, a system
// colour whose index is in the low bits.
#include <QColor>
#include <cstdint>

namespace zvaddon {

constexpr std::int32_t SystemColor(int index)
{
    return static_cast<std::int32_t>(0x80000000u | static_cast<std::uint32_t>(index));
}

// System colours come from the application's palette where it has a role for them.
QColor ResolveColor(std::int32_t value);
// The plain form of a resolved colour.
std::int32_t ColorValue(const QColor &color);

} // namespace zvaddon
