#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "engine/data_header.h"

namespace qm::engine {

using TPasswordArea = std::array<std::uint8_t, DataHeader::kPasswordAreaSize>;

// The password area of an encrypted table's data header keeps no password,
// only a random salt and a digest of salt and password (trimmed), so that
// the password cannot be read back from a file.
TPasswordArea SealPassword(std::string_view password);
bool PasswordOpens(const TPasswordArea& area, std::string_view password);

}  // namespace qm::engine
