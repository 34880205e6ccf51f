#pragma once

namespace qm::table {

// Field types; the ordinals are part of the definitions the storage maps.
enum TFieldType {
    ftUnknown,
    ftString,
    ftSmallint,
    ftInteger,
    ftWord,
    ftBoolean,
    ftFloat,
    ftCurrency,
    ftBCD,
    ftDate,
    ftTime,
    ftDateTime,
    ftBytes,
    ftVarBytes,
    ftAutoInc,
    ftBlob,
    ftMemo,
    ftGraphic,
    ftFmtMemo,
    ftParadoxOle,
    ftDBaseOle,
    ftTypedBinary,
    ftCursor,
    ftFixedChar,
    ftWideString,
    ftLargeint,
    ftADT,
    ftArray,
    ftReference,
    ftDataSet,
    ftOraBlob,
    ftOraClob,
    ftVariant,
    ftInterface,
    ftIDispatch,
    ftGuid,
};

// Where a field's value comes from.
enum class TFieldKind {
    fkData,        // stored in the record
    fkCalculated,  // computed by the dataset's OnCalcFields for each fetched record
};

// The value class a field type holds; fields of one class convert alike.
enum class TValueClass {
    vcNone,
    vcString,
    vcInteger,
    vcFloat,
    vcBoolean,
    vcDateTime,
    vcBytes,
    vcBlob
};

TValueClass ValueClassOf(TFieldType type);

}  // namespace qm::table
