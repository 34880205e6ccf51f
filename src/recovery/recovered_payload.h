#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace qm::recovery {

// Whatever a damaged document's container still gives: its payload
// deciphered and expanded as far as the data allows. Nothing in it has been
// checked; the collection's own counts and lengths are not trusted.
struct RecoveredPayload {
    std::vector<std::uint8_t> Bytes;
    bool Compressed = false;
    bool Enciphered = false;
    // The compressed data broke off (damaged or cut) before the length it
    // states: what would have followed Bytes is lost.
    bool BrokeOff = false;
    std::uint32_t StatedLength = 0;
};

// Takes the flag bytes at their word (either value of a flag byte that
// holds neither is the caller's to try). A compressed payload is expanded
// a window at a time until the data runs out, breaks off or reaches
// `max_bytes`; a stated length that is too small does not stop it.
RecoveredPayload RecoverPayload(std::span<const std::uint8_t> file, bool compressed,
                                bool enciphered, const std::optional<std::string>& key,
                                std::size_t max_bytes);

}  // namespace qm::recovery
