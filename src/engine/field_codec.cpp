/*
 * Converts between FieldValue variants and the bytes a field occupies in a record image. A field's
 * area is one presence byte followed by its value, so value pointers start at Offset + 1. Any
 * access to such an area first passes RequireArea, while the auto-increment field takes a separate
 * path because its value sits inside the record header. The functions keep no state of their own:
 * they work directly on the caller's span and raise on failure instead of returning a status.
 */
#include "engine/field_codec.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "engine/ansi_case.h"
#include "engine/byte_order.h"
#include "engine/engine_error.h"
#include "engine/engine_error_codes.h"
#include "engine/record_header.h"

namespace qm::engine {
namespace {

// BCD integers carry four implied decimals, so 1.5 is held as 15000.
constexpr int kBcdImpliedDecimals = 4;

// The switches below read and write a fixed width per type without looking at PhysicalSize, so the
// sizes must match the type before the bounds test means anything. An offset inside the record
// header is refused because a write there would overwrite header data. An integer field has an
// area of 5 bytes, so at offset n the record must hold at least n + 5.
template <typename Span>
void RequireArea(const FieldDescriptor& field, Span record) {
    const bool fits = field.HasConsistentSizes() && field.Offset >= RecordHeader::kSize &&
                      static_cast<std::size_t>(field.Offset) + field.AreaSize() <= record.size();
    if (!fits)
        RaiseCode(kDataCorrupt);
}

// The auto-increment value has no presence byte or area, so a record long enough for its header is
// all that is needed.
template <typename Span>
void RequireAutoIncValue(Span record) {
    if (record.size() < RecordHeader::kSize)
        RaiseCode(kDataCorrupt);
}

[[noreturn]] void RaiseWrongKind(const FieldDescriptor& field) {
    RaiseRecorded(kInvalidField, "", field.Name, "", "");
}

// The held alternative must match exactly, with no numeric conversion: an std::int16_t given to an
// integer field raises instead of being widened.
template <typename T>
const T& Expect(const FieldDescriptor& field, const FieldValue& value) {
    const T* held = std::get_if<T>(&value);
    if (held == nullptr)
        RaiseWrongKind(field);
    return *held;
}

std::string StoredString(const FieldDescriptor& field, std::string text) {
    // find gives npos when there is no zero byte, and min then keeps the full length.
    text.resize(std::min(text.find('\0'), text.size()));
    // For text that is empty or all spaces find_last_not_of returns npos, and adding 1 wraps to 0,
    // which leaves an empty string.
    text.resize(text.find_last_not_of(' ') + 1);
    if (field.CaseRule == kCaseLower)
        LowerAnsiInPlace(text);
    if (field.CaseRule == kCaseUpper)
        UpperAnsiInPlace(text);
    // One byte of PhysicalSize is kept for the terminating zero. The subtraction cannot wrap,
    // because RequireArea has already established that a string's PhysicalSize is its declared
    // size plus 1.
    text.resize(std::min<std::size_t>(text.size(), field.PhysicalSize - 1u));
    return text;
}

// Rounds a value held times 10,000 to `decimals` places, halves away from
// zero; values too close to the ends of the range to round up are cut.
std::int64_t RoundBcd(std::int64_t scaled, int decimals) {
    if (decimals >= kBcdImpliedDecimals)
        return scaled;
    // With 2 decimals unit becomes 100. Then 12349 splits into 123 and 49 and gives 12300, 12350
    // gives 12400, and -12350 gives -12400.
    std::int64_t unit = 1;
    for (int i = decimals; i < kBcdImpliedDecimals; ++i)
        unit *= 10;
    const std::int64_t whole = scaled / unit;
    const std::int64_t rest = scaled % unit;
    const std::int64_t magnitude = rest < 0 ? -rest : rest;
    const std::int64_t away = rest < 0 ? -1 : 1;
    // Bounding the rounded quotient by max / unit keeps the multiplication below from overflowing.
    const std::int64_t limit = std::numeric_limits<std::int64_t>::max() / unit;
    if (magnitude * 2 >= unit && whole + away <= limit && whole + away >= -limit) {
        return (whole + away) * unit;
    }
    return whole * unit;
}

// The result has exactly PhysicalSize bytes: longer input is cut, and shorter input is padded with
// zeros, so 2 bytes in a 4-byte field are followed by two zeros.
std::vector<std::uint8_t> StoredBytes(const FieldDescriptor& field,
                                      const std::vector<std::uint8_t>& bytes) {
    std::vector<std::uint8_t> stored(field.PhysicalSize, 0);
    std::copy_n(bytes.begin(), std::min(bytes.size(), stored.size()), stored.begin());
    return stored;
}

}  // namespace

bool IsFieldNull(const FieldDescriptor& field, std::span<const std::uint8_t> record) {
    // This test must come first, since HasArea is also false for the auto-increment field and
    // would report it as null.
    if (field.IsAutoInc())
        return false;
    if (!field.HasArea())
        return true;
    RequireArea(field, record);
    return record[field.Offset] == 0;
}

std::optional<FieldValue> ReadFieldValue(const FieldDescriptor& field,
                                         std::span<const std::uint8_t> record) {
    if (field.IsAutoInc()) {
        RequireAutoIncValue(record);
        return GetLittleEndian<std::int32_t>(record.data() + RecordHeader::kAutoIncAt);
    }
    // IsFieldNull also runs RequireArea for a field with storage, so the reads below stay within
    // the record.
    if (IsFieldNull(field, record))
        return std::nullopt;
    const std::uint8_t* value = record.data() + field.Offset + 1;
    switch (field.Type) {
        case kFieldString: {
            // The search is bounded by the field's width, so a value that fills the area without a
            // terminator is returned at full width.
            const auto* end =
                static_cast<const std::uint8_t*>(std::memchr(value, 0, field.PhysicalSize));
            const std::size_t length =
                end == nullptr ? field.PhysicalSize : static_cast<std::size_t>(end - value);
            return std::string(reinterpret_cast<const char*>(value), length);
        }
        case kFieldBoolean:
            return GetLittleEndian<std::uint16_t>(value) != 0;
        case kFieldSmallInt:
            return GetLittleEndian<std::int16_t>(value);
        case kFieldWord:
            return GetLittleEndian<std::uint16_t>(value);
        case kFieldDate:
        case kFieldInteger:
        case kFieldTime:
            return GetLittleEndian<std::int32_t>(value);
        case kFieldBcd:
            return GetLittleEndian<std::int64_t>(value);
        case kFieldFloat:
        case kFieldTimestamp:
            return GetLittleEndianDouble(value);
        case kFieldBlob:
            // Reached only when the presence byte is set; a null blob has already returned nothing
            // above.
            RaiseWrongKind(field);
        // Covers bytes, the raw types and unknown codes, which all return the full stored width,
        // padding included.
        default:
            return std::vector<std::uint8_t>(value, value + field.PhysicalSize);
    }
}

void WriteFieldValue(const FieldDescriptor& field, std::span<std::uint8_t> record,
                     const FieldValue& value) {
    if (field.IsAutoInc()) {
        RequireAutoIncValue(record);
        PutLittleEndian(record.data() + RecordHeader::kAutoIncAt,
                        Expect<std::int32_t>(field, value));
        return;
    }
    if (!field.HasArea())
        return;
    RequireArea(field, record);
    std::uint8_t* area = record.data() + field.Offset;
    std::uint8_t* bytes = area + 1;
    // Clearing the whole area first removes the tail of a longer earlier value and supplies the
    // string terminator: "abc" written over "abcdef" leaves zeros after the c.
    std::memset(area, 0, field.AreaSize());
    area[0] = 1;
    switch (field.Type) {
        case kFieldString: {
            const std::string text = StoredString(field, Expect<std::string>(field, value));
            std::memcpy(bytes, text.data(), text.size());
            // Emptiness is judged after trimming, so a value of only spaces is stored as null.
            area[0] = text.empty() ? 0 : 1;
            break;
        }
        case kFieldBoolean:
            PutLittleEndian<std::uint16_t>(bytes, Expect<bool>(field, value) ? 1 : 0);
            break;
        case kFieldSmallInt:
            PutLittleEndian(bytes, Expect<std::int16_t>(field, value));
            break;
        case kFieldWord:
            PutLittleEndian(bytes, Expect<std::uint16_t>(field, value));
            break;
        case kFieldDate:
        case kFieldInteger:
        case kFieldTime:
            PutLittleEndian(bytes, Expect<std::int32_t>(field, value));
            break;
        case kFieldBcd:
            PutLittleEndian(bytes,
                            RoundBcd(Expect<std::int64_t>(field, value), field.DeclaredDecimals));
            break;
        case kFieldFloat:
        case kFieldTimestamp:
            PutLittleEndianDouble(bytes, Expect<double>(field, value));
            break;
        case kFieldBlob:
            RaiseWrongKind(field);
        default: {
            const auto stored = StoredBytes(field, Expect<std::vector<std::uint8_t>>(field, value));
            std::copy(stored.begin(), stored.end(), bytes);
            break;
        }
    }
}

void ClearFieldValue(const FieldDescriptor& field, std::span<std::uint8_t> record) {
    if (!field.HasArea())
        return;
    RequireArea(field, record);
    std::uint8_t* area = record.data() + field.Offset;
    // For a blob the clearing stops just before the stamp: the presence byte plus the kStampAt
    // slot bytes ahead of it.
    const std::size_t cleared = field.Type == kFieldBlob
                                    ? 1 + BlobSlot::kStampAt
                                    : static_cast<std::size_t>(field.AreaSize());
    std::memset(area, 0, cleared);
}

BlobSlot ReadBlobSlot(const FieldDescriptor& field, std::span<const std::uint8_t> record) {
    if (field.Type != kFieldBlob)
        RaiseWrongKind(field);
    RequireArea(field, record);
    BlobSlot slot;
    slot.DecodeFrom(record.subspan(field.Offset + 1u, BlobSlot::kSize));
    return slot;
}

void WriteBlobSlot(const FieldDescriptor& field, std::span<std::uint8_t> record,
                   const BlobSlot& slot, std::int64_t pendingLength) {
    if (field.Type != kFieldBlob)
        RaiseWrongKind(field);
    RequireArea(field, record);
    // pendingLength matters only for a pending handle. With length 0 the field is marked null, yet
    // the slot is still encoded below so the handle is not lost.
    const bool present = slot.HasStoredValue() || (slot.IsPendingHandle() && pendingLength > 0);
    record[field.Offset] = present ? 1 : 0;
    slot.EncodeTo(record.subspan(field.Offset + 1u).first<BlobSlot::kSize>());
}

}  // namespace qm::engine
