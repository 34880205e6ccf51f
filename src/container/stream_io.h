#pragma once

#include <array>
#include <concepts>
#include <cstdint>
#include <span>

#include "container/memory_stream.h"

namespace qm::container {

// Little-endian integers, the byte order of every stored structure. The
// pointer forms do no bounds checks: callers pass a buffer of sizeof(T).
template <std::integral T>
T LoadLittleEndian(const std::uint8_t* bytes) {
    std::make_unsigned_t<T> value = 0;
    for (std::size_t i = sizeof(T); i-- > 0;) {
        value = static_cast<std::make_unsigned_t<T>>((value << 8) | bytes[i]);
    }
    return static_cast<T>(value);
}

template <std::integral T>
void StoreLittleEndian(T value, std::uint8_t* bytes) {
    auto bits = static_cast<std::make_unsigned_t<T>>(value);
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        bytes[i] = static_cast<std::uint8_t>(bits & 0xFF);
        bits = static_cast<std::make_unsigned_t<T>>(bits >> 8);
    }
}

// From anything that reads exactly a count of bytes or raises: a memory
// stream or a byte source.
template <std::integral T, typename TSource>
T ReadLittleEndian(TSource& stream) {
    std::array<std::uint8_t, sizeof(T)> bytes{};
    stream.ReadBuffer(bytes.data(), bytes.size());
    return LoadLittleEndian<T>(bytes.data());
}

// To anything that takes a span of bytes: a memory stream or a byte sink.
template <std::integral T, typename TSink>
void WriteLittleEndian(TSink& sink, T value) {
    std::array<std::uint8_t, sizeof(T)> bytes{};
    StoreLittleEndian(value, bytes.data());
    sink.Write(std::span<const std::uint8_t>(bytes));
}

}  // namespace qm::container
