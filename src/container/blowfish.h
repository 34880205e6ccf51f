#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace qm::container {

// The 64-bit Blowfish block cipher, 16 rounds, on a block given as its two
// 32-bit halves.
class TBlowfish {
public:
    // Schedules the key; its bytes are used cyclically. The key must not be
    // empty (std::invalid_argument).
    explicit TBlowfish(std::span<const std::uint8_t> key);

    // True when one S-box ended up holding a word twice. Such keys are refused
    // by the stream cipher.
    bool HasWeakSBox() const;

    void Encipher(std::uint32_t& left, std::uint32_t& right) const;
    void Decipher(std::uint32_t& left, std::uint32_t& right) const;

private:
    std::uint32_t F(std::uint32_t x) const {
        return ((s_[0][x >> 24] + s_[1][(x >> 16) & 0xFF]) ^ s_[2][(x >> 8) & 0xFF]) +
               s_[3][x & 0xFF];
    }

    std::array<std::uint32_t, 18> p_;
    std::array<std::array<std::uint32_t, 256>, 4> s_;
};

}  // namespace qm::container
