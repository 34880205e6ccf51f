#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace qm::engine {

enum RecordStatus : std::uint8_t { kRecordActive = 0, kRecordDeleted = 1 };

// The first bytes of every record slot. Field areas start right after it.
struct RecordHeader {
    static constexpr std::size_t kSize = 9;
    static constexpr std::size_t kStatusAt = 0;
    static constexpr std::size_t kLinkAt = 1;
    static constexpr std::size_t kAutoIncAt = 5;

    std::uint8_t Status = kRecordActive;
    // An active record's own number; a deleted one's next slot in the
    // deleted chain (0 at its end).
    std::int32_t Link = 0;
    // Every record carries one, whether or not the table has an
    // auto-increment field.
    std::int32_t AutoIncValue = 0;

    void EncodeTo(std::span<std::uint8_t, kSize> out) const;
    // False when `in` is shorter than a record header.
    bool DecodeFrom(std::span<const std::uint8_t> in);
};

}  // namespace qm::engine
