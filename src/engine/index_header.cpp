#include "engine/index_header.h"

#include <algorithm>

#include "engine/byte_order.h"

namespace qm::engine {
namespace {

constexpr std::size_t kChangeCounterAt = 0;
constexpr std::size_t kVersionAt = 8;
constexpr std::size_t kNextPageOffsetAt = 9;
constexpr std::size_t kSecondaryCountAt = 13;
constexpr std::size_t kDescriptorsAt = 14;
constexpr std::size_t kRecordCountAt = 3974;
constexpr std::size_t kNoPrimaryAt = 3978;
constexpr std::size_t kChangedAt = 3979;

std::size_t DescriptorAt(int number) {
    return kDescriptorsAt + number * kIndexDescriptorSize;
}

}  // namespace

TIndexHeader TIndexHeader::Fresh() {
    TIndexHeader header;
    TIndexDescriptor& recordState = header.Descriptors[kRecordStateIndex];
    recordState.Name = kRecordStateIndexName;
    recordState.KeyLength = kRecordStateKeyLength;
    return header;
}

void TIndexHeader::EncodeTo(std::span<std::uint8_t, kIndexBlockSize> out, bool changed) const {
    std::fill(out.begin(), out.end(), std::uint8_t{0});
    PutLittleEndian(&out[kChangeCounterAt], ChangeCounter);
    out[kVersionAt] = Version;
    PutLittleEndian(&out[kNextPageOffsetAt], NextPageOffset);
    out[kSecondaryCountAt] = SecondaryCount;
    for (int i = 0; i < kDescriptorSlots; ++i) {
        Descriptors[i].EncodeTo(out.subspan(DescriptorAt(i)).first<kIndexDescriptorSize>());
    }
    PutLittleEndian(&out[kRecordCountAt], RecordCount);
    out[kNoPrimaryAt] = NoPrimary ? 1 : 0;
    out[kChangedAt] = changed ? 1 : 0;
}

TIndexHeader TIndexHeader::DecodeFrom(std::span<const std::uint8_t, kIndexBlockSize> in) {
    TIndexHeader header;
    header.ChangeCounter = GetLittleEndian<std::int32_t>(&in[kChangeCounterAt]);
    header.Version = in[kVersionAt];
    header.NextPageOffset = GetLittleEndian<std::int32_t>(&in[kNextPageOffsetAt]);
    header.SecondaryCount = in[kSecondaryCountAt];
    for (int i = 0; i < kDescriptorSlots; ++i) {
        header.Descriptors[i] =
            TIndexDescriptor::DecodeFrom(in.subspan(DescriptorAt(i)).first<kIndexDescriptorSize>());
    }
    header.RecordCount = GetLittleEndian<std::int32_t>(&in[kRecordCountAt]);
    header.NoPrimary = in[kNoPrimaryAt] != 0;
    return header;
}

}  // namespace qm::engine
