#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace qm::engine {

// The value bytes of a blob field in a record: where the value's block
// chain starts in the blob file and the stamp it was stored with. In the
// record the slot follows the field's presence byte, 9 bytes in all.
struct BlobSlot {
    static constexpr std::size_t kSize = 8;
    static constexpr std::size_t kFirstBlockAt = 0;
    static constexpr std::size_t kStampAt = 4;

    // 0: no stored value. Negative: the handle of a pending in-memory value,
    // which never reaches the file.
    std::int32_t FirstBlock = 0;
    std::int32_t Stamp = 0;

    bool HasStoredValue() const { return FirstBlock > 0; }
    bool IsPendingHandle() const { return FirstBlock < 0; }

    void EncodeTo(std::span<std::uint8_t, kSize> out) const;
    // False when `in` is shorter than a slot.
    bool DecodeFrom(std::span<const std::uint8_t> in);
};

}  // namespace qm::engine
