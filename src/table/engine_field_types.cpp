/*
 * Translates field types and definitions between the component's terms and the engine's.
 * DescriptorOf goes through EngineTypeOf and the forward table; FieldDefOf goes through
 * FieldTypeOf, which settles the cases that depend on a subtype first and then looks the type code
 * up in the reverse table. The two directions are not exact inverses, because several component
 * types share one engine type and subtype: ftOraClob, for instance, is stored as a plain blob and
 * comes back as ftBlob.
 */
#include "table/engine_field_types.h"

#include <algorithm>
#include <array>

namespace qm::table {
namespace {

using namespace engine;

// Subtypes tell apart component types that share an engine type. They are written through kForward
// and recognised in BlobTypeOf and FieldTypeOf, so both directions depend on the same values.
constexpr std::uint8_t kMoneySubtype = 21;
constexpr std::uint8_t kMemoSubtype = 22;
constexpr std::uint8_t kFormattedMemoSubtype = 24;
constexpr std::uint8_t kGraphicSubtype = 26;
constexpr std::uint8_t kTypedBinarySubtype = 28;
// The two string subtypes are only written; FieldTypeOf does not look at them, so no stored field
// comes back as ftFixedChar or ftWideString.
constexpr std::uint8_t kFixedCharSubtype = 31;
constexpr std::uint8_t kWideCharSubtype = 32;
constexpr std::int32_t kBcdPrecision = 20;

// By component type ordinal, ftUnknown to ftGuid.
constexpr std::array<TEngineType, ftGuid + 1> kForward{{
    {0, 0},                               // ftUnknown
    {kFieldString, 0},                    // ftString
    {kFieldSmallInt, 0},                  // ftSmallint
    {kFieldInteger, 0},                   // ftInteger
    {kFieldWord, 0},                      // ftWord
    {kFieldBoolean, 0},                   // ftBoolean
    {kFieldFloat, 0},                     // ftFloat
    {kFieldFloat, kMoneySubtype},         // ftCurrency
    {kFieldBcd, 0},                       // ftBCD
    {kFieldDate, 0},                      // ftDate
    {kFieldTime, 0},                      // ftTime
    {kFieldTimestamp, 0},                 // ftDateTime
    {kFieldBytes, 0},                     // ftBytes
    {kFieldSizedRaw, 0},                  // ftVarBytes
    {kFieldInteger, kAutoIncSubtype},     // ftAutoInc
    {kFieldBlob, 0},                      // ftBlob
    {kFieldBlob, kMemoSubtype},           // ftMemo
    {kFieldBlob, kGraphicSubtype},        // ftGraphic
    {kFieldBlob, kFormattedMemoSubtype},  // ftFmtMemo
    {kFieldBlob, 0},                      // ftParadoxOle
    {kFieldBlob, 0},                      // ftDBaseOle
    {kFieldBlob, kTypedBinarySubtype},    // ftTypedBinary
    {17, 0},                              // ftCursor
    {kFieldString, kFixedCharSubtype},    // ftFixedChar
    {kFieldString, kWideCharSubtype},     // ftWideString
    {18, 0},                              // ftLargeint
    {20, 0},                              // ftADT
    {21, 0},                              // ftArray
    {22, 0},                              // ftReference
    {23, 0},                              // ftDataSet
    {kFieldBlob, 0},                      // ftOraBlob
    {kFieldBlob, 0},                      // ftOraClob
    {0, 0},                               // ftVariant
    {0, 0},                               // ftInterface
    {0, 0},                               // ftIDispatch
    {kFieldString, 0},                    // ftGuid
}};

// By engine type code, 0 to 23.
constexpr std::array<TFieldType, 24> kReverse{
    ftUnknown, ftString,  ftDate,     ftBlob,     ftBoolean, ftSmallint, ftInteger,   ftFloat,
    ftBCD,     ftBytes,   ftTime,     ftDateTime, ftWord,    ftInteger,  ftUnknown,   ftVarBytes,
    ftUnknown, ftUnknown, ftLargeint, ftLargeint, ftADT,     ftArray,    ftReference, ftDataSet};

// Any subtype without a case, 0 included, reads as a plain blob rather than as unknown.
TFieldType BlobTypeOf(std::uint8_t subtype) {
    switch (subtype) {
        case kMemoSubtype:
            return ftMemo;
        case kFormattedMemoSubtype:
            return ftFmtMemo;
        case kGraphicSubtype:
            return ftGraphic;
        case kTypedBinarySubtype:
            return ftTypedBinary;
        default:
            return ftBlob;
    }
}

// A size that does not fit the descriptor's byte is passed on as the largest
// one, so that the engine refuses it rather than storing a wrapped size.
std::uint8_t SizeUnit(std::int32_t size) {
    // A bare cast would turn 300 into 44; the clamp gives 255, and a negative size gives 0.
    return static_cast<std::uint8_t>(std::clamp(size, 0, 255));
}

}  // namespace

TEngineType EngineTypeOf(TFieldType type) {
    // Both bounds are checked because the table ends at ftGuid; a type outside it gets the same
    // zero pair as ftUnknown.
    return type >= 0 && type <= ftGuid ? kForward[std::size_t(type)] : TEngineType{};
}

TFieldType FieldTypeOf(std::uint8_t type, std::uint8_t subtype) {
    // Must precede the lookup at the end: the table covers codes 0 to 23 only.
    if (type >= kReverse.size()) {
        return ftUnknown;
    }
    // The reverse table holds one type per code, so codes whose meaning depends on the subtype are
    // settled before it is used.
    if (type == kFieldBlob) {
        return BlobTypeOf(subtype);
    }
    if (type == kFieldInteger && subtype == kAutoIncSubtype) {
        return ftAutoInc;
    }
    // The subtype counts only together with the float type; with other engine types the same
    // number does not mean currency.
    if (type == kFieldFloat && subtype == kMoneySubtype) {
        return ftCurrency;
    }
    return kReverse[type];
}

// Does not refuse a type the engine cannot store: ftVariant, for example, yields a descriptor of
// type 0.
engine::FieldDescriptor DescriptorOf(const TFieldDef& def, std::int16_t fieldNumber) {
    FieldDescriptor descriptor;
    const TEngineType stored = EngineTypeOf(def.DataType);
    descriptor.FieldNumber = fieldNumber;
    descriptor.Name = def.Name.substr(0, FieldDescriptor::kMaxNameLength);
    descriptor.Type = stored.Type;
    descriptor.Subtype = stored.Subtype;
    if (def.DataType == ftString || def.DataType == ftBytes || def.DataType == ftVarBytes) {
        descriptor.DeclaredSize = SizeUnit(def.Size);
    } else if (def.DataType == ftBCD) {
        // For a BCD field, Size is the number of decimals, so it goes into a different descriptor
        // member; FieldDefOf reads it back from there.
        descriptor.DeclaredDecimals = SizeUnit(def.Size);
    }
    descriptor.Required = def.Required ? 1 : 0;
    return descriptor;
}

TFieldDef FieldDefOf(const engine::FieldDescriptor& descriptor) {
    TFieldDef def;
    def.Name = descriptor.Name;
    def.DataType = FieldTypeOf(descriptor.Type, descriptor.Subtype);
    if (TakesDeclaredSize(descriptor.Type)) {
        def.Size = descriptor.DeclaredSize;
    } else if (descriptor.Type == kFieldBcd) {
        def.Size = descriptor.DeclaredDecimals;
        // The descriptor's own precision plays no part: BCD definitions get this fixed value.
        def.Precision = kBcdPrecision;
    }
    def.Required = descriptor.Required != 0;
    def.FieldNo = descriptor.FieldNumber;
    return def;
}

}  // namespace qm::table
