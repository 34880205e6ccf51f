/*
 * Maps each field type to the class that decides how its values are converted.
 */
#include "table/field_type.h"

namespace qm::table {

TValueClass ValueClassOf(TFieldType type) {
    switch (type) {
        case ftString:
        case ftFixedChar:
        case ftWideString:
        case ftGuid:
            return TValueClass::vcString;
        case ftSmallint:
        case ftInteger:
        case ftWord:
        case ftAutoInc:
        case ftLargeint:
            return TValueClass::vcInteger;
        // Currency and BCD values travel as double, so a decimal such as 0.1 is held only as its
        // nearest binary fraction.
        case ftFloat:
        case ftCurrency:
        case ftBCD:
            return TValueClass::vcFloat;
        case ftBoolean:
            return TValueClass::vcBoolean;
        case ftDate:
        case ftTime:
        case ftDateTime:
            return TValueClass::vcDateTime;
        case ftBytes:
        case ftVarBytes:
            return TValueClass::vcBytes;
        case ftBlob:
        case ftMemo:
        case ftGraphic:
        case ftFmtMemo:
        case ftParadoxOle:
        case ftDBaseOle:
        case ftTypedBinary:
        case ftOraBlob:
        case ftOraClob:
            return TValueClass::vcBlob;
        // Takes in ftUnknown and the structured, variant and interface types. A type newly added
        // to the enum also lands here until it gets a case of its own.
        default:
            return TValueClass::vcNone;
    }
}

}  // namespace qm::table
