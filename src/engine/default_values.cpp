/*
 * Turns the text of a field's default or limit into a typed value and fills a new record image
 * from such texts. A text is first matched against the clock keywords that fit the field's type,
 * and what is left goes to the general field parser. Filling a record walks the fields in order
 * and stops at the first text that yields no value, throwing an error worded for the field's type.
 */
#include "engine/default_values.h"

#include <string>

#include "engine/ansi_case.h"
#include "engine/database_error.h"
#include "engine/field_text.h"
#include "engine/name_text.h"

namespace qm::engine {
namespace {

// Only `text` is folded, so `upperWord` has to be given in upper case or it can never match.
bool IsKeyword(std::string_view text, std::string_view upperWord) {
    return UpperTrimmedName(text) == upperWord;
}

// The day becomes a double before the multiplication, since days counted in milliseconds soon
// outgrow 32 bits: day 2 at 500 ms is 172,800,500.
double TimestampOf(std::int32_t day, std::int32_t milliseconds) {
    return static_cast<double>(day) * kMillisecondsPerDay + milliseconds;
}

// A keyword counts only in a type that lists it: NOW in a date field gives nothing here and is
// left to the parser.
std::optional<FieldValue> KeywordValue(const FieldDescriptor& field, std::string_view text,
                                       const TLocalMoment& moment) {
    switch (field.Type) {
        case kFieldDate:
            if (IsKeyword(text, "DATE"))
                return FieldValue(moment.Day);
            break;
        case kFieldTime:
            if (IsKeyword(text, "TIME"))
                return FieldValue(moment.Milliseconds);
            break;
        case kFieldTimestamp:
            if (IsKeyword(text, "NOW"))
                return FieldValue(TimestampOf(moment.Day, moment.Milliseconds));
            // DATE in a timestamp is the start of the day, with 0 milliseconds, while TIME keeps
            // the milliseconds and takes a fixed day number in place of today's.
            if (IsKeyword(text, "DATE"))
                return FieldValue(TimestampOf(moment.Day, 0));
            if (IsKeyword(text, "TIME"))
                return FieldValue(TimestampOf(kTimeOnlyDayNumber, moment.Milliseconds));
            break;
        default:
            break;
    }
    return std::nullopt;
}

std::string ConversionMessage(const FieldDescriptor& field, std::string_view text) {
    // Built by appending: GCC 12 warns falsely (-Wrestrict) about a literal
    // put in front of a string.
    std::string quoted = "'";
    quoted += text;
    quoted += '\'';
    switch (field.Type) {
        case kFieldBoolean:
            return quoted + " is not a valid boolean value";
        case kFieldDate:
            return quoted + " is not a valid date";
        case kFieldTime:
            return quoted + " is not a valid time";
        case kFieldTimestamp:
            return quoted + " is not a valid date and time";
        case kFieldFloat:
        case kFieldBcd:
            return quoted + " is not a valid floating point value";
        default:
            // Types without a case of their own share the integer wording.
            return quoted + " is not a valid integer value";
    }
}

}  // namespace

std::optional<FieldValue> FieldTextValue(const FieldDescriptor& field, std::string_view text,
                                         const TLocalMoment& moment) {
    if (auto keyword = KeywordValue(field, text, moment))
        return keyword;
    return ParseFieldText(field, text);
}

void ApplyDefaultValues(std::span<const FieldDescriptor> fields, std::span<std::uint8_t> record,
                        TLazyMoment moment) {
    for (const FieldDescriptor& field : fields) {
        if (field.DefaultValue.empty() || field.Type == kFieldBlob)
            continue;
        // The moment is asked for only once a field with a usable default turns up. A throw below
        // leaves the defaults of earlier fields already written in `record`.
        const auto value = FieldTextValue(field, field.DefaultValue, moment.Get());
        if (!value)
            throw EDatabaseError(ConversionMessage(field, field.DefaultValue));
        WriteFieldValue(field, record, *value);
    }
}

}  // namespace qm::engine
