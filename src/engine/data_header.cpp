/*
 * Turns the data file's header into its 127-byte little-endian image and back, and works out where
 * descriptors and record slots start. EncodeTo and DecodeFrom share one table of byte offsets, so
 * a field that moves or changes width must be altered there and in both methods together. The
 * position functions build on one another: a slot's offset starts from the first slot, which lies
 * where one more descriptor would go.
 */
#include "engine/data_header.h"

#include <algorithm>
#include <cstring>

#include "engine/byte_order.h"
#include "engine/field_descriptor.h"
#include "engine/prefixed_text.h"

namespace qm::engine {
namespace {

// Byte offsets inside the header image.
constexpr std::size_t kChangeCounterAt = 0;
constexpr std::size_t kBlobBlockSizeAt = 4;
constexpr std::size_t kVersionAt = 8;
// The fields are packed without alignment: the version byte at 8 puts this 4-byte number at 9. A
// change of width would shift every later offset.
constexpr std::size_t kDeletedChainHeadAt = 9;
constexpr std::size_t kNextRecordNumberAt = 13;
constexpr std::size_t kLastAutoIncAt = 17;
constexpr std::size_t kRecordSizeAt = 21;
constexpr std::size_t kFieldCountAt = 23;
constexpr std::size_t kBlobFieldCountAt = 25;
constexpr std::size_t kWriteTimeAt = 27;
constexpr std::size_t kDescriptionAt = 35;
// The description starts at 35 and takes kDescriptionWidth (51) bytes, hence 86.
constexpr std::size_t kEncryptedAt = 86;
constexpr std::size_t kPasswordAt = 87;
constexpr std::size_t kLanguageAt = 103;
constexpr std::size_t kSortOrderAt = 105;
constexpr std::size_t kDefinitionMajorAt = 107;
constexpr std::size_t kDefinitionMinorAt = 109;
constexpr std::size_t kModifiedAt = 111;
constexpr std::size_t kBlobStampAt = 112;
// Eight bytes from 116 end at 123, so the last three bytes of the 127 belong to no field.
constexpr std::size_t kEngineVersionAt = 116;

}  // namespace

void DataHeader::EncodeTo(std::span<std::uint8_t, kSize> out) const {
    std::uint8_t* p = out.data();
    // Clears the three bytes after the engine version stamp, which no store below touches.
    std::memset(p, 0, kSize);
    PutLittleEndian(p + kChangeCounterAt, ChangeCounter);
    PutLittleEndian(p + kBlobBlockSizeAt, BlobBlockSize);
    p[kVersionAt] = Version;
    PutLittleEndian(p + kDeletedChainHeadAt, DeletedChainHead);
    PutLittleEndian(p + kNextRecordNumberAt, NextRecordNumber);
    PutLittleEndian(p + kLastAutoIncAt, LastAutoIncValue);
    PutLittleEndian(p + kRecordSizeAt, RecordSize);
    PutLittleEndian(p + kFieldCountAt, FieldCount);
    PutLittleEndian(p + kBlobFieldCountAt, BlobFieldCount);
    PutLittleEndianDouble(p + kWriteTimeAt, WriteTime);
    StorePrefixedText(p + kDescriptionAt, kDescriptionWidth, Description);
    p[kEncryptedAt] = Encrypted;
    std::copy(PasswordArea.begin(), PasswordArea.end(), p + kPasswordAt);
    PutLittleEndian(p + kLanguageAt, Language);
    PutLittleEndian(p + kSortOrderAt, SortOrder);
    PutLittleEndian(p + kDefinitionMajorAt, DefinitionMajorVersion);
    PutLittleEndian(p + kDefinitionMinorAt, DefinitionMinorVersion);
    p[kModifiedAt] = Modified ? 1 : 0;
    PutLittleEndian(p + kBlobStampAt, BlobStamp);
    PutLittleEndian(p + kEngineVersionAt, EngineVersionStamp);
}

bool DataHeader::DecodeFrom(std::span<const std::uint8_t> in) {
    if (in.size() < kSize)
        return false;
    const std::uint8_t* p = in.data();
    // The description is the one part that can fail to decode, so it is loaded before any member
    // is assigned; a false return leaves the header as it was.
    auto description = LoadPrefixedText(p + kDescriptionAt, kDescriptionWidth);
    if (!description)
        return false;
    ChangeCounter = GetLittleEndian<std::int32_t>(p + kChangeCounterAt);
    BlobBlockSize = GetLittleEndian<std::uint32_t>(p + kBlobBlockSizeAt);
    Version = p[kVersionAt];
    DeletedChainHead = GetLittleEndian<std::int32_t>(p + kDeletedChainHeadAt);
    NextRecordNumber = GetLittleEndian<std::int32_t>(p + kNextRecordNumberAt);
    LastAutoIncValue = GetLittleEndian<std::int32_t>(p + kLastAutoIncAt);
    RecordSize = GetLittleEndian<std::uint16_t>(p + kRecordSizeAt);
    FieldCount = GetLittleEndian<std::uint16_t>(p + kFieldCountAt);
    BlobFieldCount = GetLittleEndian<std::uint16_t>(p + kBlobFieldCountAt);
    WriteTime = GetLittleEndianDouble(p + kWriteTimeAt);
    Description = std::move(*description);
    Encrypted = p[kEncryptedAt];
    std::copy(p + kPasswordAt, p + kPasswordAt + kPasswordAreaSize, PasswordArea.begin());
    Language = GetLittleEndian<std::uint16_t>(p + kLanguageAt);
    SortOrder = GetLittleEndian<std::uint16_t>(p + kSortOrderAt);
    DefinitionMajorVersion = GetLittleEndian<std::uint16_t>(p + kDefinitionMajorAt);
    DefinitionMinorVersion = GetLittleEndian<std::uint16_t>(p + kDefinitionMinorAt);
    Modified = false;
    BlobStamp = GetLittleEndian<std::int32_t>(p + kBlobStampAt);
    EngineVersionStamp = GetLittleEndian<std::int64_t>(p + kEngineVersionAt);
    return true;
}

// Field numbers start at 1: field 1 lies at 127, field 2 at 127 plus one descriptor size.
std::int64_t DescriptorOffset(std::int32_t fieldNumber) {
    return static_cast<std::int64_t>(DataHeader::kSize) +
           static_cast<std::int64_t>(fieldNumber - 1) * FieldDescriptor::kSize;
}

std::int64_t FirstSlotOffset(std::int32_t fieldCount) {
    return DescriptorOffset(fieldCount + 1);
}

// Counts from record 1: with 100-byte records, record 3 starts 200 bytes after the first slot. The
// product is widened to 64 bits first, since record 30,000,000 would already give about
// 3,000,000,000, more than 32 signed bits hold.
std::int64_t SlotOffset(std::int32_t fieldCount, std::int32_t recordSize,
                        std::int32_t recordNumber) {
    return FirstSlotOffset(fieldCount) + static_cast<std::int64_t>(recordNumber - 1) * recordSize;
}

}  // namespace qm::engine
