/*
 * Turns the index header block into a TIndexHeader and back, and judges whether a decoded header
 * agrees with itself and the table's fields. Encoding and decoding share one set of byte offsets.
 * Decoding accepts what it finds; IndexHeaderFits does the judging afterwards. TIndexHeaderLinks
 * saves and restores the parts of a header that a change to records can move.
 */
#include "engine/index_header.h"

#include <algorithm>

#include "engine/byte_order.h"
#include "engine/index_key.h"
#include "engine/name_text.h"

namespace qm::engine {
namespace {

// Byte offsets in the stored block; changing one makes existing files unreadable. Fields are
// packed without alignment, such as the four-byte next page offset at 9, so they go through the
// little-endian helpers.
constexpr std::size_t kChangeCounterAt = 0;
constexpr std::size_t kVersionAt = 8;
constexpr std::size_t kNextPageOffsetAt = 9;
constexpr std::size_t kSecondaryCountAt = 13;
// Between 14 and the record count at 3974 there is room for exactly 33 descriptors of 120 bytes.
constexpr std::size_t kDescriptorsAt = 14;
constexpr std::size_t kRecordCountAt = 3974;
constexpr std::size_t kNoPrimaryAt = 3978;
constexpr std::size_t kChangedAt = 3979;

std::size_t DescriptorAt(int number) {
    // Descriptor 2, for example, starts at 14 + 2 * 120 = 254.
    return kDescriptorsAt + number * kIndexDescriptorSize;
}

}  // namespace

// The record-state index exists in a new file from the start, and its key length makes the slot
// usable. The other slots stay undefined.
TIndexHeader TIndexHeader::Fresh() {
    TIndexHeader header;
    TIndexDescriptor& recordState = header.Descriptors[kRecordStateIndex];
    recordState.Name = kRecordStateIndexName;
    recordState.KeyLength = static_cast<std::uint16_t>(kRecordStateKeyLength);
    return header;
}

void TIndexHeader::EncodeTo(std::span<std::uint8_t, kIndexBlockSize> out, bool changed) const {
    // Clearing first gives the gaps between fields and the tail of the block a fixed value of
    // zero.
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
    // Every slot is decoded whatever the stored count says, so a damaged count cannot lead outside
    // the block here. The changed byte is not read back.
    for (int i = 0; i < kDescriptorSlots; ++i) {
        header.Descriptors[i] =
            TIndexDescriptor::DecodeFrom(in.subspan(DescriptorAt(i)).first<kIndexDescriptorSize>());
    }
    header.RecordCount = GetLittleEndian<std::int32_t>(&in[kRecordCountAt]);
    header.NoPrimary = in[kNoPrimaryAt] != 0;
    return header;
}

namespace {

// The primary index must be nameless. A secondary name must start properly and differ from the
// other secondary names, compared trimmed and without case.
bool NameFits(const TIndexHeader& header, int index) {
    const std::string& name = header.Descriptors[index].Name;
    if (index == kPrimaryIndex)
        return name.empty();
    if (!ValidIndexNameStart(TrimSpaces(name)))
        return false;
    for (int other = 1; other <= header.SecondaryCount; ++other) {
        if (other != index && SameIndexName(header.Descriptors[other].Name, name))
            return false;
    }
    return true;
}

// The key fields must exist, none a blob, and agree with the descriptor's
// field count and key length: pages are decoded and keys compared by that
// length, so a length other than the fields give would read past the keys.
bool KeyFieldsFit(const TIndexHeader& header, int index, std::span<const FieldDescriptor> fields) {
    const TIndexDescriptor& d = header.Descriptors[index];
    const bool withoutPrimary = index == kPrimaryIndex && header.NoPrimary;
    std::size_t parts = 0;
    std::size_t count = 0;
    for (const std::int16_t number : d.FieldNumbers) {
        // A zero ends the field list: numbers 3, 5, 0 give a count of 2, which must match the
        // stored field count.
        if (number == 0)
            break;
        const FieldDescriptor* field = FieldNumbered(fields, number);
        // In a table without a primary index, an unknown field number in slot 0 ends the list
        // instead of failing the header. A blob field is still refused.
        if (field == nullptr && withoutPrimary)
            break;
        if (field == nullptr || field->Type == kFieldBlob)
            return false;
        parts += KeyPartLength(*field);
        ++count;
    }
    if (withoutPrimary && parts == 0)
        return true;
    // Indexes that are not unique carry an extra tail that tells equal keys apart. Parts of 4 and
    // 21 bytes need a key length of 25 when unique, and 25 plus kAutoIncTailLength otherwise.
    const std::size_t keyLength = parts + (d.Unique ? 0 : kAutoIncTailLength);
    return parts != 0 && parts <= kMaxKeyPartsLength && count == d.FieldCount &&
           d.KeyLength == keyLength;
}

// The record-state index is the same in every table: its key is the state
// byte and the auto-increment value, in plain order.
bool RecordStateFits(const TIndexDescriptor& d) {
    return d.KeyLength == kRecordStateKeyLength && d.FieldCount == 0 && !d.Unique &&
           !d.Descending && d.Compression == static_cast<std::uint8_t>(TKeyCompression::None);
}

bool PageFieldFits(const TIndexHeader& header, std::int32_t offset) {
    if (offset == 0)
        return true;
    // With the next page offset at one block the file has no pages, so any link other than 0 is
    // wrong. At four blocks, links to blocks 1, 2 and 3 pass and block 4 does not.
    if (header.NextPageOffset == kIndexBlockSize)
        return false;
    return offset >= kIndexBlockSize && offset % kIndexBlockSize == 0 &&
           offset <= header.NextPageOffset - kIndexBlockSize;
}

bool PagesFit(const TIndexHeader& header, const TIndexDescriptor& d) {
    return PageFieldFits(header, d.RootPage) && PageFieldFits(header, d.FreePage);
}

// Calls `visit` with each descriptor slot in use in a header of
// `secondaryCount` secondary indexes: the primary and secondary indexes'
// and the record-state index's.
template <typename TVisit>
void ForEachSlotInUse(int secondaryCount, TVisit visit) {
    // Two secondary indexes give slots 0, 1, 2 and then the record-state slot. A count that
    // already reaches that slot does not visit it twice.
    const int last = std::min(secondaryCount, kDescriptorSlots - 1);
    for (int i = 0; i <= last; ++i)
        visit(i);
    if (last < kRecordStateIndex)
        visit(kRecordStateIndex);
}

}  // namespace

bool IndexHeaderFits(const TIndexHeader& header, std::span<const FieldDescriptor> fields) {
    // These bounds come first: the loop below and NameFits index descriptors by the count, and the
    // page checks subtract a block from the next page offset.
    if (header.SecondaryCount > kMaxSecondaryIndexes || header.NextPageOffset < kIndexBlockSize ||
        header.NextPageOffset % kIndexBlockSize != 0) {
        return false;
    }
    for (int index = 0; index <= header.SecondaryCount; ++index) {
        const TIndexDescriptor& d = header.Descriptors[index];
        if (!NameFits(header, index))
            return false;
        // Keys of the primary index must be unique, unless the table is marked as having none and
        // the slot is unused.
        if (index == kPrimaryIndex && !header.NoPrimary && !d.Unique)
            return false;
        if (d.FieldCount > kMaxKeyFields ||
            d.Compression > static_cast<std::uint8_t>(TKeyCompression::Both))
            return false;
        if (!KeyFieldsFit(header, index, fields) || !PagesFit(header, d))
            return false;
    }
    const TIndexDescriptor& recordState = header.Descriptors[kRecordStateIndex];
    return RecordStateFits(recordState) && PagesFit(header, recordState);
}

// Compares what defines the indexes. Counters, record counts and page links differ between files
// and are left out.
bool SameIndexDefinitions(const TIndexHeader& a, const TIndexHeader& b) {
    if (a.SecondaryCount != b.SecondaryCount || a.NoPrimary != b.NoPrimary)
        return false;
    for (int index = 0; index <= a.SecondaryCount && index < kDescriptorSlots; ++index) {
        if (!SameIndexDefinition(a.Descriptors[index], b.Descriptors[index]))
            return false;
    }
    return SameIndexDefinition(a.Descriptors[kRecordStateIndex], b.Descriptors[kRecordStateIndex]);
}

// Copies numbers and links from the slots in use, with no names or key layouts, which keeps the
// copy made at each change small.
TIndexHeaderLinks TIndexHeaderLinks::Of(const TIndexHeader& header) {
    TIndexHeaderLinks links;
    links.ChangeCounter = header.ChangeCounter;
    links.NextPageOffset = header.NextPageOffset;
    links.RecordCount = header.RecordCount;
    links.SecondaryCount = header.SecondaryCount;
    links.NoPrimary = header.NoPrimary;
    ForEachSlotInUse(header.SecondaryCount, [&](int i) {
        links.RootPages[i] = header.Descriptors[i].RootPage;
        links.FreePages[i] = header.Descriptors[i].FreePage;
    });
    return links;
}

void TIndexHeaderLinks::RestoreInto(TIndexHeader& header) const {
    header.ChangeCounter = ChangeCounter;
    header.NextPageOffset = NextPageOffset;
    header.RecordCount = RecordCount;
    header.SecondaryCount = SecondaryCount;
    header.NoPrimary = NoPrimary;
    // Uses the saved count, so the slots written back are the ones Of filled. Definitions are not
    // restored and must be the same as when the links were taken.
    ForEachSlotInUse(SecondaryCount, [&](int i) {
        header.Descriptors[i].RootPage = RootPages[i];
        header.Descriptors[i].FreePage = FreePages[i];
    });
}

}  // namespace qm::engine
