/*
 * Converts index descriptors to and from the 120-byte record kept in the index header, and builds
 * new ones from a table definition. Encoding and decoding share the offsets below, so a change of
 * layout touches both. Building a descriptor checks a secondary index's name first, then looks up
 * the fields, has the key length worked out and at last copies the settings. Names are compared by
 * one rule, which trims spaces and ignores case.
 */
#include "engine/index_descriptor.h"

#include <algorithm>

#include "engine/ansi_case.h"
#include "engine/byte_order.h"
#include "engine/engine_error.h"
#include "engine/engine_error_codes.h"
#include "engine/index_key.h"
#include "engine/name_text.h"
#include "engine/prefixed_text.h"

namespace qm::engine {
namespace {

constexpr std::size_t kNameAt = 0;
// One byte more than the longest name, for the length byte: the name takes bytes 0 to 30, and the
// key length follows at 31.
constexpr std::size_t kNameWidth = kMaxIndexNameLength + 1;
constexpr std::size_t kKeyLengthAt = 31;
constexpr std::size_t kDescendingAt = 33;
constexpr std::size_t kCaseInsensitiveAt = 34;
constexpr std::size_t kUniqueAt = 35;
constexpr std::size_t kCompressionAt = 36;
constexpr std::size_t kFieldCountAt = 37;
constexpr std::size_t kFieldDescendingAt = 38;
// Two bytes for each of 16 fields: slot 3 lies at 54 + 6 = 60, and the last slot ends at 85, right
// before the root page.
constexpr std::size_t kFieldNumbersAt = 54;
constexpr std::size_t kRootPageAt = 86;
constexpr std::size_t kFreePageAt = 90;

}  // namespace

void TIndexDescriptor::EncodeTo(std::span<std::uint8_t, kIndexDescriptorSize> out) const {
    // Clears the bytes that nothing below writes, so that no leftovers of the caller's buffer
    // reach the file.
    std::fill(out.begin(), out.end(), std::uint8_t{0});
    StorePrefixedText(&out[kNameAt], kNameWidth, Name);
    PutLittleEndian(&out[kKeyLengthAt], KeyLength);
    out[kDescendingAt] = Descending ? 1 : 0;
    out[kCaseInsensitiveAt] = CaseInsensitive ? 1 : 0;
    out[kUniqueAt] = Unique ? 1 : 0;
    out[kCompressionAt] = Compression;
    out[kFieldCountAt] = FieldCount;
    // All 16 slots are stored, whatever FieldCount says, and DecodeFrom reads them all back.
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
    d.Name = LoadPrefixedText(&in[kNameAt], kNameWidth).value_or(std::string());
    d.KeyLength = GetLittleEndian<std::uint16_t>(&in[kKeyLengthAt]);
    // Any nonzero byte counts as true, so a stored 7 would be written back as 1.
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

// Slots past FieldCount are compared too, so both descriptors must have filled their unused slots
// alike.
bool SameIndexDefinition(const TIndexDescriptor& a, const TIndexDescriptor& b) {
    return SameIndexName(a.Name, b.Name) && a.KeyLength == b.KeyLength &&
           a.Descending == b.Descending && a.CaseInsensitive == b.CaseInsensitive &&
           a.Unique == b.Unique && a.Compression == b.Compression && a.FieldCount == b.FieldCount &&
           a.FieldDescending == b.FieldDescending && a.FieldNumbers == b.FieldNumbers;
}

const FieldDescriptor* FieldNumbered(std::span<const FieldDescriptor> fields, std::int16_t number) {
    for (const FieldDescriptor& field : fields) {
        if (field.FieldNumber == number)
            return &field;
    }
    return nullptr;
}

void CheckSecondaryIndexName(std::string_view name, std::span<const std::string> earlierNames,
                             std::string_view tableName) {
    // Trimming comes first, so that a name of spaces alone counts as missing and the start check
    // sees the first real character.
    name = TrimSpaces(name);
    if (name.empty())
        RaiseRecorded(kMissingIndexName, tableName, "", "", "");
    if (!ValidIndexNameStart(name))
        RaiseRecorded(kInvalidIndexName, tableName, "", "", name);
    for (const std::string& earlier : earlierNames) {
        if (SameIndexName(earlier, name))
            RaiseRecorded(kIndexExists, tableName, "", "", name);
    }
}

TIndexDescriptor CompleteIndexDescriptor(const TIndexDefinition& definition, bool primary,
                                         std::span<const FieldDescriptor> fields,
                                         std::span<const std::string> earlierNames,
                                         std::string_view tableName) {
    TIndexDescriptor d;
    // With FieldCount left at 0, DefinePrimaryIndex records that the table has no primary index.
    if (primary && definition.FieldNumbers.empty())
        return d;
    if (!primary)
        CheckSecondaryIndexName(definition.Name, earlierNames, tableName);
    const std::string reportedName = primary ? "Primary" : std::string(TrimSpaces(definition.Name));
    // Must precede the copying below: the descriptor's arrays have 16 slots, and FieldCount is a
    // single byte.
    if (definition.FieldNumbers.size() > static_cast<std::size_t>(kMaxKeyFields)) {
        RaiseRecorded(kIndexLimits, tableName, "", "", "");
    }
    std::vector<FieldDescriptor> keyFields;
    for (const std::int16_t number : definition.FieldNumbers) {
        const FieldDescriptor* field = FieldNumbered(fields, number);
        // The raise must not return, as the field is dereferenced next.
        if (field == nullptr) {
            RaiseRecorded(kInvalidIndexField, tableName, std::to_string(number), "", reportedName);
        }
        keyFields.push_back(*field);
    }
    // Settled before the key length, since CheckedKeyLength takes it as an input. A primary index
    // is unique even when its definition does not say so.
    const bool unique = primary || definition.Unique;
    d.KeyLength =
        static_cast<std::uint16_t>(CheckedKeyLength(keyFields, unique, reportedName, tableName));
    if (!primary)
        d.Name = std::string(TrimSpaces(definition.Name).substr(0, kMaxIndexNameLength));
    d.Descending = definition.Descending;
    d.CaseInsensitive = definition.CaseInsensitive;
    d.Unique = unique;
    d.Compression = definition.Compression;
    d.FieldCount = static_cast<std::uint8_t>(keyFields.size());
    // keyFields holds one entry for each number in the definition, so the order of the key's
    // fields is kept. Slots after the last one stay 0.
    for (std::size_t i = 0; i < keyFields.size(); ++i) {
        d.FieldNumbers[i] = definition.FieldNumbers[i];
    }
    // One direction holds for the whole key. The unused slots get it as well, which
    // SameIndexDefinition notices.
    d.FieldDescending.fill(definition.Descending);
    return d;
}

bool SameIndexName(std::string_view a, std::string_view b) {
    a = TrimSpaces(a);
    b = TrimSpaces(b);
    // Both ends are given to std::equal, so names of different length differ: "Name" is not
    // "Name2". The casts keep characters above 127 from turning negative where char is signed.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return UpperAnsi(static_cast<std::uint8_t>(x)) == UpperAnsi(static_cast<std::uint8_t>(y));
    });
}

bool ValidIndexNameStart(std::string_view name) {
    if (name.empty())
        return false;
    return ValidFirstNameCharacter(static_cast<std::uint8_t>(name.front()));
}

}  // namespace qm::engine
