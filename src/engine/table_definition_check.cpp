/*
 * Validates the definition of a new table and completes it into the form the table is built from.
 * Settings of the whole table come first, then each field, then the record layout, and last the
 * indexes, which are completed from the finished fields. The first failure raises, so later steps
 * can rely on the earlier ones.
 */
#include "engine/table_definition_check.h"

#include "engine/ansi_case.h"
#include "engine/engine_error.h"
#include "engine/engine_error_codes.h"
#include "engine/field_text.h"
#include "engine/index_key.h"
#include "engine/name_text.h"

namespace qm::engine {
namespace {

// Checks fields and normalises them in place: names lose surrounding spaces, and settings the type
// does not use become 0. It refers to the caller's field list and table name, which must outlive
// it.
class TFieldChecker {
public:
    TFieldChecker(std::vector<FieldDescriptor>& fields, std::string_view tableName)
        : fields_(fields), tableName_(tableName) {}

    void Check(std::size_t position) {
        FieldDescriptor& field = fields_[position];
        field.Name = std::string(TrimSpaces(field.Name));
        CheckName(position);
        CheckNumber(position);
        CheckType(field);
        if (!IsValidFieldText(field, field.DefaultValue) ||
            !IsValidFieldText(field, field.MinValue) || !IsValidFieldText(field, field.MaxValue)) {
            Fail(kInvalidCheck, field);
        }
        // Only BCD fields keep their declared decimals; other types have them cleared rather than
        // refused.
        if (field.Type != kFieldBcd)
            field.DeclaredDecimals = 0;
        field.NoStorage = 0;
    }

private:
    void CheckName(std::size_t position) const {
        const FieldDescriptor& field = fields_[position];
        const std::string upper = UpperTrimmedName(field.Name);
        // The test for an empty name must come first, since front() needs at least one character.
        bool valid = !upper.empty() && upper.size() <= FieldDescriptor::kMaxNameLength &&
                     ValidFirstNameCharacter(static_cast<std::uint8_t>(upper.front()));
        for (std::size_t other = 0; valid && other < fields_.size(); ++other) {
            // Both names are trimmed and upper-cased, because later fields have not been through
            // Check yet: "Name" clashes with " NAME ". All fields are compared, so the first of
            // two duplicates is the one reported.
            valid = other == position || UpperTrimmedName(fields_[other].Name) != upper;
        }
        if (!valid)
            Fail(kInvalidFieldName, field);
    }

    void CheckNumber(std::size_t position) const {
        for (std::size_t other = 0; other < fields_.size(); ++other) {
            if (other != position && fields_[other].FieldNumber == fields_[position].FieldNumber) {
                Fail(kInvalidFieldDefinition, fields_[position]);
            }
        }
    }

    void CheckType(FieldDescriptor& field) const {
        if (field.Type == kFieldInvalid)
            Fail(kInvalidFieldDefinition, field);
        // A size given for a type that takes none is dropped without an error.
        if (!TakesDeclaredSize(field.Type)) {
            field.DeclaredSize = 0;
        } else if (field.DeclaredSize > kMaxDeclaredSize) {
            Fail(kInvalidFieldDefinition, field);
        }
    }

    [[noreturn]] void Fail(int code, const FieldDescriptor& field) const {
        RaiseRecorded(static_cast<std::uint16_t>(code), tableName_, field.Name, "", "");
    }

    std::vector<FieldDescriptor>& fields_;
    std::string_view tableName_;
};

void CheckIndexes(const TTableDefinition& definition, TCheckedDefinition& checked,
                  std::string_view tableName) {
    checked.Primary =
        CompleteIndexDescriptor(definition.Primary, true, checked.Fields, {}, tableName);
    // Each secondary index is completed with the finished names of those before it, so the third
    // one gets two names; the primary index gets an empty list.
    std::vector<std::string> names;
    for (const TIndexDefinition& index : definition.Secondary) {
        checked.Secondary.push_back(
            CompleteIndexDescriptor(index, false, checked.Fields, names, tableName));
        names.push_back(checked.Secondary.back().Name);
    }
}

}  // namespace

std::string TrimmedPassword(std::string_view password) {
    return std::string(TrimSpaces(password));
}

TCheckedDefinition CheckTableDefinition(const TTableDefinition& definition,
                                        std::string_view tableName) {
    const auto fail = [&](int code) {
        RaiseRecorded(static_cast<std::uint16_t>(code), tableName, "", "", "");
    };
    if (definition.Encrypted) {
        // Counted after trimming, so a password of blanks alone has length 0 and is refused, and
        // surrounding blanks do not use up the limit.
        const std::size_t length = TrimmedPassword(definition.Password).size();
        if (length < 1 || length > kMaxPasswordLength)
            fail(kInvalidPassword);
    }
    if (!LanguageSupported(definition.Language))
        fail(kLanguageUnavailable);
    if (definition.Fields.size() > DataHeader::kMaxFieldCount)
        fail(kFieldLimits);
    if (definition.Secondary.size() > kMaxDefinedSecondaryIndexes)
        fail(kIndexLimits);
    if (definition.BlobBlockSize < kMinBlobBlockSize)
        fail(kBlobSettings);

    // Checking rewrites the fields, so it works on a copy and leaves the caller's definition as it
    // was.
    TCheckedDefinition checked;
    checked.Fields = definition.Fields;
    TFieldChecker fields(checked.Fields, tableName);
    for (std::size_t position = 0; position < checked.Fields.size(); ++position) {
        fields.Check(position);
    }
    // Has to wait until every field has passed, when the declared sizes are final.
    LayOutFieldAreas(checked.Fields);
    CheckIndexes(definition, checked, tableName);
    return checked;
}

}  // namespace qm::engine
