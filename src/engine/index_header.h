#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "engine/field_descriptor.h"
#include "engine/index_descriptor.h"
namespace qm::engine {

inline constexpr std::int32_t kIndexBlockSize = 4096;
inline constexpr std::uint8_t kIndexFormatVersion = 4;
inline constexpr int kDescriptorSlots = 33;
inline constexpr int kPrimaryIndex = 0;
inline constexpr int kMaxSecondaryIndexes = 30;
inline constexpr int kRecordStateIndex = 31;
// A header may claim up to this many secondary indexes and still be opened;
// the full header check refuses what lies beyond the usable ones.
inline constexpr int kMaxOpenableSecondaryCount = 32;
inline constexpr char kRecordStateIndexName[] = "Sys Deleted";

// Block 0 of an index file.
struct TIndexHeader {
    std::int32_t ChangeCounter = 0;
    std::uint8_t Version = kIndexFormatVersion;
    std::int32_t NextPageOffset = kIndexBlockSize;
    std::uint8_t SecondaryCount = 0;
    std::array<TIndexDescriptor, kDescriptorSlots> Descriptors{};
    std::int32_t RecordCount = 0;
    bool NoPrimary = false;

    // The header of a new, empty index file: only the record-state index.
    static TIndexHeader Fresh();

    // `changed` is stored as the header-changed byte, which readers ignore.
    void EncodeTo(std::span<std::uint8_t, kIndexBlockSize> out, bool changed) const;
    static TIndexHeader DecodeFrom(std::span<const std::uint8_t, kIndexBlockSize> in);

    friend bool operator==(const TIndexHeader&, const TIndexHeader&) = default;
};

// What editing records changes in a header: the counters, where pages are
// and how many records there are. A change saves these to undo itself, not
// the whole header with its index names and definitions, which only making
// a table sets. Only the descriptors in use are saved: the primary and
// secondary indexes and the record-state index.
struct TIndexHeaderLinks {
    std::int32_t ChangeCounter = 0;
    std::int32_t NextPageOffset = 0;
    std::int32_t RecordCount = 0;
    std::uint8_t SecondaryCount = 0;
    bool NoPrimary = false;
    std::array<std::int32_t, kDescriptorSlots> RootPages{};
    std::array<std::int32_t, kDescriptorSlots> FreePages{};

    static TIndexHeaderLinks Of(const TIndexHeader& header);
    void RestoreInto(TIndexHeader& header) const;
};

// Whether the descriptors in use (the record-state index's among them)
// agree with the table's fields, key lengths included, and the page fields
// with the next page offset; the format version is not looked at, nor
// whether the file is as long as the header says.
bool IndexHeaderFits(const TIndexHeader& header, std::span<const FieldDescriptor> fields);

// Whether two headers define the same indexes: the same secondary count and
// primary presence, and the same definition in every descriptor in use.
bool SameIndexDefinitions(const TIndexHeader& a, const TIndexHeader& b);

}  // namespace qm::engine
