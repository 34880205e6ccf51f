/*
 * Tests a stored record against the required flags and limit texts of its fields. One pass over
 * the descriptors alone tells whether there is anything to test; the other reads the values,
 * converts each limit to a value of the same kind and stops at the first failure.
 */
#include "engine/record_checks.h"

#include "engine/default_values.h"
#include "engine/engine_error_codes.h"
#include "engine/field_codec.h"

namespace qm::engine {
namespace {

// -1, 0 or +1 when `limit` converts for the field; values of one field
// always hold the same alternative.
std::optional<int> CompareWithLimit(const FieldDescriptor& field, const FieldValue& value,
                                    const std::string& limitText, const TLocalMoment& moment) {
    if (limitText.empty())
        return std::nullopt;
    const auto limit = FieldTextValue(field, limitText, moment);
    // Values of different alternatives have no useful order, so they give no result rather than a
    // failure.
    if (!limit || limit->index() != value.index())
        return std::nullopt;
    if (value < *limit)
        return -1;
    return *limit < value ? 1 : 0;
}

}  // namespace

bool HasRecordChecks(std::span<const FieldDescriptor> fields) {
    for (const FieldDescriptor& field : fields) {
        if (field.Required != 0 || !field.MinValue.empty() || !field.MaxValue.empty())
            return true;
    }
    return false;
}

std::optional<TRecordCheckFailure> FindRecordCheckFailure(std::span<const FieldDescriptor> fields,
                                                          std::span<const std::uint8_t> record,
                                                          TLazyMoment moment) {
    for (const FieldDescriptor& field : fields) {
        if (field.Required != 0 && IsFieldNull(field, record))
            return TRecordCheckFailure{kRequiredField, field.Name};
        // Blob fields can be required, which is tested above, but are never compared with limits.
        if ((field.MinValue.empty() && field.MaxValue.empty()) || field.Type == kFieldBlob)
            continue;
        const auto value = ReadFieldValue(field, record);
        if (!value)
            continue;
        // A missing result counts as equal and passes. Limits are inclusive: with a minimum of 10,
        // 7 compares as -1 and fails, while 10 compares as 0 and passes.
        if (CompareWithLimit(field, *value, field.MinValue, moment.Get()).value_or(0) < 0)
            return TRecordCheckFailure{kMinValue, field.Name};
        if (CompareWithLimit(field, *value, field.MaxValue, moment.Get()).value_or(0) > 0)
            return TRecordCheckFailure{kMaxValue, field.Name};
    }
    return std::nullopt;
}

}  // namespace qm::engine
