#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace qm::engine {

// The fixed header at the start of every data file. The on-disk image is
// exactly kSize bytes at offset 0; field descriptors follow at once, without
// alignment.
struct DataHeader {
    static constexpr std::size_t kSize = 127;
    static constexpr std::uint8_t kFormatVersion = 4;
    // Engine version 2.08 as a fixed-point number with four decimals.
    static constexpr std::int64_t kEngineVersionStamp = 20800;
    static constexpr std::uint32_t kDefaultBlobBlockSize = 512;
    static constexpr std::size_t kDescriptionWidth = 51;
    static constexpr std::size_t kPasswordAreaSize = 16;
    static constexpr std::uint16_t kMaxFieldCount = 1024;
    static constexpr std::uint16_t kMaxBlobFieldCount = 64;

    std::int32_t ChangeCounter = 0;
    // 0 stands for the default; see EffectiveBlobBlockSize.
    std::uint32_t BlobBlockSize = 0;
    std::uint8_t Version = 0;
    std::int32_t DeletedChainHead = 0;
    std::int32_t NextRecordNumber = 0;
    std::int32_t LastAutoIncValue = 0;
    std::uint16_t RecordSize = 0;
    std::uint16_t FieldCount = 0;
    std::uint16_t BlobFieldCount = 0;
    // Days since 1899-12-30 minus 693594.0; written, never interpreted.
    double WriteTime = 0.0;
    // As stored: scrambled when the table is encrypted.
    std::string Description;
    std::uint8_t Encrypted = 0;
    std::array<std::uint8_t, kPasswordAreaSize> PasswordArea{};
    std::uint16_t Language = 0;
    std::uint16_t SortOrder = 0;
    std::uint16_t DefinitionMajorVersion = 0;
    std::uint16_t DefinitionMinorVersion = 0;
    // Stored as it stood at the write; decoding always clears it, since a
    // header just read has no changes of its own yet.
    bool Modified = false;
    std::int32_t BlobStamp = 0;
    std::int64_t EngineVersionStamp = 0;

    std::uint32_t EffectiveBlobBlockSize() const {
        return BlobBlockSize == 0 ? kDefaultBlobBlockSize : BlobBlockSize;
    }

    void EncodeTo(std::span<std::uint8_t, kSize> out) const;
    // False when `in` is shorter than a header or its description length
    // byte overruns the field.
    bool DecodeFrom(std::span<const std::uint8_t> in);
};

// Where things are in a data file with `fieldCount` fields and records of
// `recordSize` bytes. Record numbers start at 1.
std::int64_t DescriptorOffset(std::int32_t fieldNumber);
std::int64_t FirstSlotOffset(std::int32_t fieldCount);
std::int64_t SlotOffset(std::int32_t fieldCount, std::int32_t recordSize,
                        std::int32_t recordNumber);

}  // namespace qm::engine
