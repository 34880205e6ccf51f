#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace qm::engine {

inline constexpr std::size_t kIndexDescriptorSize = 120;
inline constexpr std::size_t kMaxIndexNameLength = 30;
inline constexpr int kMaxKeyFields = 16;

enum class TKeyCompression : std::uint8_t { None = 0, Leading = 1, Trailing = 2, Both = 3 };

// One index of a table as the index header stores it. Byte 95 and the
// reserved tail carry nothing and are written as zero.
struct TIndexDescriptor {
    std::string Name;
    std::uint16_t KeyLength = 0;
    bool Descending = false;
    bool CaseInsensitive = false;
    bool Unique = false;
    std::uint8_t Compression = 0;
    std::uint8_t FieldCount = 0;
    std::array<bool, kMaxKeyFields> FieldDescending{};
    std::array<std::int16_t, kMaxKeyFields> FieldNumbers{};
    std::int32_t RootPage = 0;
    std::int32_t FreePage = 0;

    void EncodeTo(std::span<std::uint8_t, kIndexDescriptorSize> out) const;
    // Never fails: a name length byte above 30 is cut to the field's width,
    // and the header checks judge the rest.
    static TIndexDescriptor DecodeFrom(std::span<const std::uint8_t, kIndexDescriptorSize> in);

    friend bool operator==(const TIndexDescriptor&, const TIndexDescriptor&) = default;
};

// Index names are compared trimmed and ignoring case; a secondary index name
// starts with a letter, an underscore or a character 129 to 254.
std::string_view TrimmedIndexName(std::string_view name);
bool SameIndexName(std::string_view a, std::string_view b);
bool ValidIndexNameStart(std::string_view name);

}  // namespace qm::engine
