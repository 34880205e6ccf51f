/*
 * Turns records into key images whose unsigned byte order is the index order, so one memcmp
 * replaces comparison by type. MakeKeyDefinition checks the fields against the record size once,
 * and BuildKey relies on that when it reads each field and writes its presence byte and value at a
 * fixed width. A non-unique index adds the auto-increment value as a tail. The padding functions
 * turn a key with only its leading fields set into a range bound.
 */
#include "engine/index_key.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "engine/ansi_case.h"
#include "engine/byte_order.h"
#include "engine/engine_error.h"
#include "engine/engine_error_codes.h"
#include "engine/record_header.h"

namespace qm::engine {
namespace {

// Flipping the sign bit makes signed values order as unsigned ones: -1 becomes 0x7FFFFFFF, 0
// becomes 0x80000000 and 1 becomes 0x80000001.
constexpr std::uint32_t kSign32 = 0x80000000u;
constexpr std::uint16_t kSign16 = 0x8000u;
constexpr std::uint64_t kSign64 = 0x8000000000000000ull;

// Writes the key form of a field's stored value bytes (`size` of them).
void EncodeKeyData(const FieldDescriptor& field, const std::uint8_t* stored, std::uint8_t* out,
                   bool caseInsensitive) {
    const std::size_t size = field.PhysicalSize;
    switch (field.Type) {
        case kFieldString: {
            // Copying stops at the first zero byte, so bytes stored after it never reach the key.
            // `out` must arrive zeroed, as BuildKey provides, because the rest of the part is not
            // written here: "ab" in 5 bytes gives 61 62 00 00 00.
            const auto* end = static_cast<const std::uint8_t*>(std::memchr(stored, 0, size));
            const std::size_t length =
                end == nullptr ? size : static_cast<std::size_t>(end - stored);
            for (std::size_t i = 0; i < length; ++i) {
                out[i] = caseInsensitive ? UpperAnsi(stored[i]) : stored[i];
            }
            break;
        }
        case kFieldDate:
        case kFieldInteger:
        case kFieldTime:
            PutBigEndian(out, GetLittleEndian<std::uint32_t>(stored) ^ kSign32);
            break;
        case kFieldSmallInt:
            PutBigEndian(
                out, static_cast<std::uint16_t>(GetLittleEndian<std::uint16_t>(stored) ^ kSign16));
            break;
        case kFieldBoolean:
        case kFieldWord:
            PutBigEndian(out, GetLittleEndian<std::uint16_t>(stored));
            break;
        case kFieldFloat:
        case kFieldTimestamp: {
            // -0.0 counts as not negative, so it keys like +0.0.
            const double value = GetLittleEndianDouble(stored);
            const auto bits = std::bit_cast<std::uint64_t>(value);
            // Non-negative values get the top bit set; negative ones are inverted whole, so a
            // larger magnitude sorts lower: 1.0 starts BF F0, -1.0 starts 40 0F and -2.0 starts 3F
            // FF.
            PutBigEndian(out, value >= 0.0 ? bits | kSign64 : ~bits);
            break;
        }
        case kFieldBcd:
            PutBigEndian(out, GetLittleEndian<std::uint64_t>(stored) ^ kSign64);
            break;
        default:
            std::memcpy(out, stored, size);
            break;
    }
}

void EncodeAutoIncTail(std::int32_t value, std::uint8_t* out) {
    PutBigEndian(out, static_cast<std::uint32_t>(value) ^ kSign32);
}

bool FitsInRecord(const FieldDescriptor& field, std::size_t recordSize) {
    if (!field.HasConsistentSizes())
        return false;
    // An auto-increment key part is read from the record header, not from an area of the field's
    // own, so the header is all the record must hold.
    if (field.IsAutoInc())
        return recordSize >= RecordHeader::kSize;
    if (!field.HasArea())
        return true;
    return field.Offset >= RecordHeader::kSize &&
           static_cast<std::size_t>(field.Offset) + KeyPartLength(field) <= recordSize;
}

void Complement(std::uint8_t* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<std::uint8_t>(~bytes[i]);
}

}  // namespace

bool LanguageSupported(std::uint16_t language) {
    return language == 0;
}

std::size_t KeyPartLength(const FieldDescriptor& field) {
    return static_cast<std::size_t>(field.PhysicalSize) + 1;
}

std::size_t CheckedKeyLength(std::span<const FieldDescriptor> keyFields, bool unique,
                             std::string_view indexName, std::string_view tableName) {
    std::size_t parts = 0;
    for (const FieldDescriptor& field : keyFields) {
        if (field.Type == kFieldBlob) {
            RaiseRecorded(kInvalidIndexFieldType, tableName, "", "", indexName);
        }
        parts += KeyPartLength(field);
    }
    // The limit applies before the tail is added, so a non-unique key may reach 524 + 4 = 528
    // bytes.
    if (parts == 0 || parts > kMaxKeyPartsLength) {
        RaiseRecorded(kInvalidKeySize, tableName, "", "", indexName);
    }
    return unique ? parts : parts + kAutoIncTailLength;
}

KeyDefinition MakeKeyDefinition(std::string tableName, std::string indexName,
                                std::vector<FieldDescriptor> keyFields,
                                std::vector<std::uint8_t> fieldDescending, bool descending,
                                bool caseInsensitive, bool unique, std::size_t recordSize) {
    KeyDefinition definition;
    // The length and record checks run before the moves below, since they read the names and
    // fields that those moves take away.
    definition.KeyLength = CheckedKeyLength(keyFields, unique, indexName, tableName);
    for (const FieldDescriptor& field : keyFields) {
        if (!FitsInRecord(field, recordSize)) {
            RaiseRecorded(kHeaderCorrupt, tableName, "", "", "");
        }
    }
    // BuildKey indexes the flags by field, so missing flags become 0 and surplus ones are dropped.
    fieldDescending.resize(keyFields.size(), 0);
    definition.TableName = std::move(tableName);
    definition.IndexName = std::move(indexName);
    definition.Fields = std::move(keyFields);
    definition.FieldDescending = std::move(fieldDescending);
    definition.Descending = descending;
    definition.CaseInsensitive = caseInsensitive;
    definition.Unique = unique;
    definition.RecordSize = recordSize;
    return definition;
}

void BuildKey(const KeyDefinition& definition, std::span<const std::uint8_t> record,
              std::span<std::uint8_t> key) {
    // The header size is tested apart from RecordSize because the auto-increment value is read
    // below even when no key field uses it.
    if (record.size() < definition.RecordSize || record.size() < RecordHeader::kSize ||
        key.size() < definition.KeyLength) {
        RaiseRecorded(kDataCorrupt, definition.TableName, "", "", "");
    }
    // Strings shorter than their field and fields without an area rely on these zeros; bytes of
    // `key` past KeyLength are left alone.
    std::fill(key.begin(), key.begin() + static_cast<std::ptrdiff_t>(definition.KeyLength), 0);
    const std::int32_t autoIncValue =
        GetLittleEndian<std::int32_t>(record.data() + RecordHeader::kAutoIncAt);
    std::uint8_t* out = key.data();
    for (std::size_t i = 0; i < definition.Fields.size(); ++i) {
        const FieldDescriptor& field = definition.Fields[i];
        if (field.IsAutoInc()) {
            out[0] = 1;
            EncodeAutoIncTail(autoIncValue, out + 1);
        } else if (field.HasArea()) {
            out[0] = record[field.Offset];
            EncodeKeyData(field, record.data() + field.Offset + 1, out + 1,
                          definition.CaseInsensitive);
        }
        // CompareKeys reverses a descending index as a whole, so the field flags count only in an
        // ascending one. Inverting includes the presence byte: integer 1, as 01 80 00 00 01,
        // becomes FE 7F FF FF FE, which sorts after 2 as FE 7F FF FF FD. The last byte of a string
        // part is left out, so PhysicalSize 5 inverts 5 of its 6 bytes.
        if (!definition.Descending && definition.FieldDescending[i] != 0) {
            const std::size_t dataBytes =
                field.Type == kFieldString ? field.PhysicalSize - 1u : field.PhysicalSize;
            Complement(out, dataBytes + 1);
        }
        out += KeyPartLength(field);
    }
    // The tail tells records with equal field values apart. It is not inverted, so such records
    // keep ascending auto-increment order even after descending fields; only a descending index
    // reverses it.
    if (!definition.Unique)
        EncodeAutoIncTail(autoIncValue, out);
}

std::vector<std::uint8_t> BuildKey(const KeyDefinition& definition,
                                   std::span<const std::uint8_t> record) {
    std::vector<std::uint8_t> key(definition.KeyLength);
    BuildKey(definition, record, key);
    return key;
}

std::array<std::uint8_t, kRecordStateKeyLength> RecordStateKey(std::uint8_t status,
                                                               std::int32_t autoIncValue) {
    std::array<std::uint8_t, kRecordStateKeyLength> key{};
    key[0] = status;
    EncodeAutoIncTail(autoIncValue, key.data() + 1);
    return key;
}

// A second XOR with the sign bit restores the value RecordStateKey encoded; `key` must have 5
// readable bytes.
std::int32_t RecordStateKeyValue(const std::uint8_t* key) {
    return static_cast<std::int32_t>(GetBigEndian<std::uint32_t>(key + 1) ^ kSign32);
}

std::array<std::uint8_t, kRecordStateKeyLength> BuildRecordStateKey(
    std::span<const std::uint8_t> record) {
    RecordHeader header;
    if (!header.DecodeFrom(record))
        RaiseCode(kDataCorrupt);
    return RecordStateKey(header.Status, header.AutoIncValue);
}

std::size_t LeadingPartsLength(const KeyDefinition& definition, std::size_t fieldCount) {
    std::size_t length = 0;
    // A fieldCount beyond the definition is clamped. The tail is not counted, so padding from the
    // returned length overwrites it too.
    const std::size_t count = std::min(fieldCount, definition.Fields.size());
    for (std::size_t i = 0; i < count; ++i)
        length += KeyPartLength(definition.Fields[i]);
    return length;
}

void PadKeyLow(std::span<std::uint8_t> key, std::size_t from) {
    if (from < key.size())
        std::fill(key.begin() + static_cast<std::ptrdiff_t>(from), key.end(), 0);
}

// Padding a 9-byte key after a 5-byte integer part gives a bound that no key with the same first
// part exceeds in byte order. A descending index meets this bound before those keys, not after
// them.
void PadKeyHigh(std::span<std::uint8_t> key, std::size_t from) {
    if (from < key.size()) {
        std::fill(key.begin() + static_cast<std::ptrdiff_t>(from), key.end(), 0xFF);
    }
}

std::vector<std::uint8_t> LowestKey(std::size_t length) {
    return std::vector<std::uint8_t>(length, 0x00);
}

std::vector<std::uint8_t> HighestKey(std::size_t length) {
    return std::vector<std::uint8_t>(length, 0xFF);
}

}  // namespace qm::engine
