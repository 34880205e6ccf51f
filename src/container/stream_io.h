#pragma once

#include <array>
#include <concepts>
#include <cstdint>

#include "container/memory_stream.h"

namespace qm::container {

// Little-endian integers on a memory stream, the byte order of every stored
// structure.
template <std::integral T>
T ReadLittleEndian(TMemoryStream& stream) {
    std::array<std::uint8_t, sizeof(T)> bytes{};
    stream.ReadBuffer(bytes.data(), bytes.size());
    std::make_unsigned_t<T> value = 0;
    for (std::size_t i = bytes.size(); i-- > 0;) {
        value = static_cast<std::make_unsigned_t<T>>((value << 8) | bytes[i]);
    }
    return static_cast<T>(value);
}

template <std::integral T>
void WriteLittleEndian(TMemoryStream& stream, T value) {
    auto bits = static_cast<std::make_unsigned_t<T>>(value);
    std::array<std::uint8_t, sizeof(T)> bytes{};
    for (auto& byte : bytes) {
        byte = static_cast<std::uint8_t>(bits & 0xFF);
        bits = static_cast<std::make_unsigned_t<T>>(bits >> 8);
    }
    stream.Write(bytes.data(), bytes.size());
}

}  // namespace qm::container
