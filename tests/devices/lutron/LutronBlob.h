#pragma once
// A Lutron command channel's blob as the interface file stores it.
#include <cstdint>
#include <vector>

namespace lutron_test
{
// Blob: command kind, serial (LE), code, number, value (LE).
inline std::vector<uint8_t> Blob(uint32_t serial, uint8_t code, uint8_t number, int16_t value)
{
    const auto v = static_cast<uint16_t>(value);
    return {4,
            static_cast<uint8_t>(serial),
            static_cast<uint8_t>(serial >> 8),
            static_cast<uint8_t>(serial >> 16),
            static_cast<uint8_t>(serial >> 24),
            code,
            number,
            static_cast<uint8_t>(v),
            static_cast<uint8_t>(v >> 8)};
}
} // namespace lutron_test
