#pragma once

#include <array>
#include <cstdint>

namespace qm::container {

// The cipher's initial tables, copied into every key schedule.
extern const std::array<std::uint32_t, 18> kBlowfishInitialP;
extern const std::array<std::array<std::uint32_t, 256>, 4> kBlowfishInitialS;

}  // namespace qm::container
