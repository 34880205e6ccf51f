/*
 * Maps a FieldDescriptor to and from its fixed-size image, derives stored sizes from type codes
 * and places fields within a record. PhysicalSizeFor is the single source of sizes:
 * LayOutFieldAreas fills descriptors from it, and HasConsistentSizes checks descriptors against
 * it. Decoding checks only the image length and the texts, so size consistency has to be tested
 * separately before a decoded descriptor is used to reach record bytes.
 */
#include "engine/field_descriptor.h"

#include <cstring>

#include "engine/byte_order.h"
#include "engine/prefixed_text.h"
#include "engine/record_header.h"

namespace qm::engine {
namespace {

// Byte offsets inside the descriptor image.
constexpr std::size_t kFieldNumberAt = 0;
// Offsets and text widths depend on each other: the name's 31 bytes run from 2 to 33 and the
// description's 51 from 33 to 84, so widening either one moves everything after it.
constexpr std::size_t kNameAt = 2;
constexpr std::size_t kDescriptionAt = 33;
constexpr std::size_t kTypeAt = 84;
constexpr std::size_t kSubtypeAt = 85;
constexpr std::size_t kDeclaredSizeAt = 86;
constexpr std::size_t kDeclaredDecimalsAt = 87;
constexpr std::size_t kPhysicalSizeAt = 88;
constexpr std::size_t kPhysicalDecimalsAt = 89;
constexpr std::size_t kOffsetAt = 90;
constexpr std::size_t kRequiredAt = 92;
constexpr std::size_t kCaseRuleAt = 93;
// The three 51-byte texts lie back to back: 94 + 51 = 145, 145 + 51 = 196 and 196 + 51 = 247.
constexpr std::size_t kMinValueAt = 94;
constexpr std::size_t kMaxValueAt = 145;
constexpr std::size_t kDefaultValueAt = 196;
constexpr std::size_t kNoStorageAt = 247;

}  // namespace

bool TakesDeclaredSize(std::uint8_t type) {
    return type == kFieldString || type == kFieldBytes || type == kFieldSizedRaw;
}

std::uint8_t PhysicalSizeFor(std::uint8_t type, std::uint8_t declaredSize) {
    switch (type) {
        case kFieldString:
            // The extra byte holds the terminating zero. A declared size of 250, the largest
            // HasConsistentSizes accepts, gives 251, which still fits in a byte.
            return static_cast<std::uint8_t>(declaredSize + 1);
        case kFieldDate:
        case kFieldInteger:
        case kFieldTime:
        case kFieldRaw4:
            return 4;
        case kFieldBlob:
        case kFieldFloat:
        case kFieldBcd:
        case kFieldTimestamp:
            return 8;
        case kFieldBoolean:
        case kFieldSmallInt:
        case kFieldWord:
            return 2;
        case kFieldRaw10:
            return 10;
        // Serves the bytes and sized raw types. Other codes pass HasConsistentSizes only with a
        // declared size of 0, so their area is just the presence byte.
        default:
            return declaredSize;
    }
}

bool FieldDescriptor::HasConsistentSizes() const {
    const bool declaredOk =
        TakesDeclaredSize(Type) ? DeclaredSize <= kMaxDeclaredSize : DeclaredSize == 0;
    return declaredOk && PhysicalSize == PhysicalSizeFor(Type, DeclaredSize);
}

void FieldDescriptor::EncodeTo(std::span<std::uint8_t, kSize> out) const {
    std::uint8_t* p = out.data();
    // Image bytes not assigned below, such as those after kNoStorageAt, are written as zeros.
    std::memset(p, 0, kSize);
    PutLittleEndian(p + kFieldNumberAt, FieldNumber);
    StorePrefixedText(p + kNameAt, kNameWidth, Name);
    StorePrefixedText(p + kDescriptionAt, kTextWidth, Description);
    p[kTypeAt] = Type;
    p[kSubtypeAt] = Subtype;
    p[kDeclaredSizeAt] = DeclaredSize;
    p[kDeclaredDecimalsAt] = DeclaredDecimals;
    p[kPhysicalSizeAt] = PhysicalSize;
    p[kPhysicalDecimalsAt] = PhysicalDecimals;
    PutLittleEndian(p + kOffsetAt, Offset);
    p[kRequiredAt] = Required;
    p[kCaseRuleAt] = CaseRule;
    StorePrefixedText(p + kMinValueAt, kTextWidth, MinValue);
    StorePrefixedText(p + kMaxValueAt, kTextWidth, MaxValue);
    StorePrefixedText(p + kDefaultValueAt, kTextWidth, DefaultValue);
    p[kNoStorageAt] = NoStorage;
}

bool FieldDescriptor::DecodeFrom(std::span<const std::uint8_t> in) {
    if (in.size() < kSize)
        return false;
    const std::uint8_t* p = in.data();
    // All texts are loaded before any member is assigned, so a false return leaves the descriptor
    // unchanged.
    auto name = LoadPrefixedText(p + kNameAt, kNameWidth);
    auto description = LoadPrefixedText(p + kDescriptionAt, kTextWidth);
    auto minValue = LoadPrefixedText(p + kMinValueAt, kTextWidth);
    auto maxValue = LoadPrefixedText(p + kMaxValueAt, kTextWidth);
    auto defaultValue = LoadPrefixedText(p + kDefaultValueAt, kTextWidth);
    if (!name || !description || !minValue || !maxValue || !defaultValue)
        return false;
    FieldNumber = GetLittleEndian<std::int16_t>(p + kFieldNumberAt);
    Name = std::move(*name);
    Description = std::move(*description);
    Type = p[kTypeAt];
    Subtype = p[kSubtypeAt];
    DeclaredSize = p[kDeclaredSizeAt];
    DeclaredDecimals = p[kDeclaredDecimalsAt];
    PhysicalSize = p[kPhysicalSizeAt];
    PhysicalDecimals = p[kPhysicalDecimalsAt];
    Offset = GetLittleEndian<std::uint16_t>(p + kOffsetAt);
    Required = p[kRequiredAt];
    CaseRule = p[kCaseRuleAt];
    MinValue = std::move(*minValue);
    MaxValue = std::move(*maxValue);
    DefaultValue = std::move(*defaultValue);
    NoStorage = p[kNoStorageAt];
    return true;
}

// Sizes are set before AreaSize is used, since it depends on PhysicalSize. With a header of H
// bytes, an integer lands at H and takes 5 bytes, a string of declared size 10 lands at H + 5 and
// takes 12, and the result is H + 17.
std::int64_t LayOutFieldAreas(std::span<FieldDescriptor> fields) {
    std::int64_t next = RecordHeader::kSize;
    for (FieldDescriptor& field : fields) {
        field.PhysicalSize = PhysicalSizeFor(field.Type, field.DeclaredSize);
        field.PhysicalDecimals = field.DeclaredDecimals;
        if (field.IsAutoInc()) {
            // The value lives in the header, so next does not advance.
            field.Offset = RecordHeader::kAutoIncAt;
        } else if (!field.HasArea()) {
            field.Offset = 0;
        } else {
            // Offsets are 16 bits wide while next is 64, so they are meaningful only if the caller
            // accepts the returned size.
            field.Offset = static_cast<std::uint16_t>(next);
            next += field.AreaSize();
        }
    }
    return next;
}

// Trusts the PhysicalSize already in each descriptor; after LayOutFieldAreas it gives the same
// total.
std::int64_t RecordSizeOf(std::span<const FieldDescriptor> fields) {
    std::int64_t size = RecordHeader::kSize;
    for (const FieldDescriptor& field : fields)
        size += field.AreaSize();
    return size;
}

}  // namespace qm::engine
