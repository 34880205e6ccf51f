#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace qm::engine {

inline constexpr std::size_t kSha256Size = 32;

// The SHA-256 digest of `bytes`.
std::array<std::uint8_t, kSha256Size> Sha256(std::span<const std::uint8_t> bytes);

}  // namespace qm::engine
