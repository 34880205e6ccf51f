#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qm::cli {

// "1 topic", "2 topics": a count with its noun, which takes an "s" unless
// the count is one.
inline std::string Counted(std::int64_t count, std::string_view noun) {
    return std::to_string(count) + ' ' + std::string(noun) + (count == 1 ? "" : "s");
}

}  // namespace qm::cli
