#include "engine/index_descriptor.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "engine/byte_order.h"

namespace qm::engine {
namespace {

constexpr std::size_t kNameAt = 0;
constexpr std::size_t kKeyLengthAt = 31;
constexpr std::size_t kDescendingAt = 33;
constexpr std::size_t kCaseInsensitiveAt = 34;
constexpr std::size_t kUniqueAt = 35;
constexpr std::size_t kCompressionAt = 36;
constexpr std::size_t kFieldCountAt = 37;
constexpr std::size_t kFieldDescendingAt = 38;
constexpr std::size_t kFieldNumbersAt = 54;
constexpr std::size_t kRootPageAt = 86;
constexpr std::size_t kFreePageAt = 90;

}  // namespace

void TIndexDescriptor::EncodeTo(std::span<std::uint8_t, kIndexDescriptorSize> out) const {
    std::fill(out.begin(), out.end(), std::uint8_t{0});
    const std::size_t nameLength = std::min(Name.size(), kMaxIndexNameLength);
    out[kNameAt] = static_cast<std::uint8_t>(nameLength);
    std::memcpy(&out[kNameAt + 1], Name.data(), nameLength);
    PutLittleEndian(&out[kKeyLengthAt], KeyLength);
    out[kDescendingAt] = Descending ? 1 : 0;
    out[kCaseInsensitiveAt] = CaseInsensitive ? 1 : 0;
    out[kUniqueAt] = Unique ? 1 : 0;
    out[kCompressionAt] = Compression;
    out[kFieldCountAt] = FieldCount;
    for (int i = 0; i < kMaxKeyFields; ++i) {
        out[kFieldDescendingAt + i] = FieldDescending[i] ? 1 : 0;
        PutLittleEndian(&out[kFieldNumbersAt + 2 * i], FieldNumbers[i]);
    }
    PutLittleEndian(&out[kRootPageAt], RootPage);
    PutLittleEndian(&out[kFreePageAt], FreePage);
}

TIndexDescriptor TIndexDescriptor::DecodeFrom(
    std::span<const std::uint8_t, kIndexDescriptorSize> in) {
    TIndexDescriptor d;
    const std::size_t nameLength = std::min<std::size_t>(in[kNameAt], kMaxIndexNameLength);
    d.Name.assign(reinterpret_cast<const char*>(&in[kNameAt + 1]), nameLength);
    d.KeyLength = GetLittleEndian<std::uint16_t>(&in[kKeyLengthAt]);
    d.Descending = in[kDescendingAt] != 0;
    d.CaseInsensitive = in[kCaseInsensitiveAt] != 0;
    d.Unique = in[kUniqueAt] != 0;
    d.Compression = in[kCompressionAt];
    d.FieldCount = in[kFieldCountAt];
    for (int i = 0; i < kMaxKeyFields; ++i) {
        d.FieldDescending[i] = in[kFieldDescendingAt + i] != 0;
        d.FieldNumbers[i] = GetLittleEndian<std::int16_t>(&in[kFieldNumbersAt + 2 * i]);
    }
    d.RootPage = GetLittleEndian<std::int32_t>(&in[kRootPageAt]);
    d.FreePage = GetLittleEndian<std::int32_t>(&in[kFreePageAt]);
    return d;
}

std::string_view TrimmedIndexName(std::string_view name) {
    const auto first = name.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    return name.substr(first, name.find_last_not_of(' ') - first + 1);
}

bool SameIndexName(std::string_view a, std::string_view b) {
    a = TrimmedIndexName(a);
    b = TrimmedIndexName(b);
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::toupper(static_cast<unsigned char>(x)) ==
               std::toupper(static_cast<unsigned char>(y));
    });
}

bool ValidIndexNameStart(std::string_view name) {
    if (name.empty())
        return false;
    const auto c = static_cast<unsigned char>(name.front());
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || (c >= 129 && c <= 254);
}

}  // namespace qm::engine
