/*
 * Moves integers and doubles between native values and bytes of a fixed order, with the same
 * result on any host. The integer templates shift single bytes through the unsigned form of the
 * type, so the pointers need no alignment. The double functions pass the bit pattern through the
 * 64-bit integer ones.
 */
#pragma once

#include <bit>
#include <cstdint>
#include <type_traits>

namespace qm::engine {

// Byte order helpers for the engine's file formats: integers in headers and
// records are little-endian, the parts of key images big-endian. Callers
// check bounds; these only move bytes.

template <typename T>
T GetLittleEndian(const std::uint8_t* p) {
    static_assert(std::is_integral_v<T>);
    using U = std::make_unsigned_t<T>;
    U value = 0;
    // Starts at the last byte because each step pushes the earlier ones up: bytes 34 12 give 0x12,
    // then 0x1234.
    for (std::size_t i = sizeof(T); i-- > 0;)
        value = static_cast<U>((value << 8) | p[i]);
    return static_cast<T>(value);
}

template <typename T>
void PutLittleEndian(std::uint8_t* p, T value) {
    static_assert(std::is_integral_v<T>);
    // Unsigned, so that negative values keep their bit pattern and the right shifts bring in
    // zeros.
    auto bits = static_cast<std::make_unsigned_t<T>>(value);
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        p[i] = static_cast<std::uint8_t>(bits & 0xFF);
        bits = static_cast<decltype(bits)>(bits >> 8);
    }
}

template <typename T>
T GetBigEndian(const std::uint8_t* p) {
    static_assert(std::is_integral_v<T>);
    using U = std::make_unsigned_t<T>;
    U value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        value = static_cast<U>((value << 8) | p[i]);
    return static_cast<T>(value);
}

template <typename T>
void PutBigEndian(std::uint8_t* p, T value) {
    static_assert(std::is_integral_v<T>);
    auto bits = static_cast<std::make_unsigned_t<T>>(value);
    // Filled from the back, as the low byte comes off first: 0x1234 puts 0x34 in p[1], then 0x12
    // in p[0].
    for (std::size_t i = sizeof(T); i-- > 0;) {
        p[i] = static_cast<std::uint8_t>(bits & 0xFF);
        bits = static_cast<decltype(bits)>(bits >> 8);
    }
}

inline double GetLittleEndianDouble(const std::uint8_t* p) {
    return std::bit_cast<double>(GetLittleEndian<std::uint64_t>(p));
}

inline void PutLittleEndianDouble(std::uint8_t* p, double value) {
    PutLittleEndian(p, std::bit_cast<std::uint64_t>(value));
}

inline double GetBigEndianDouble(const std::uint8_t* p) {
    return std::bit_cast<double>(GetBigEndian<std::uint64_t>(p));
}

inline void PutBigEndianDouble(std::uint8_t* p, double value) {
    PutBigEndian(p, std::bit_cast<std::uint64_t>(value));
}

}  // namespace qm::engine
