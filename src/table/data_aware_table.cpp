/*
 * Runs the engine table's own checks first, then compares the fields that have a picture mask and
 * raises an error at the first mismatch.
 */
#include "table/data_aware_table.h"

#include "table/database_errors.h"
#include "table/picture_mask.h"

namespace qm::table {
namespace {

constexpr std::string_view kMaskMismatch = "Field '%s' does not match its picture mask '%s'";

}  // namespace

void TDataAwareTable::DoBeforePost() {
    TEngineTable::DoBeforePost();
    if (!validateWithMask_) {
        return;
    }
    // An entry splits at its first '=', so "Code=A=B" gives field "Code" and mask "A=B".
    for (const std::string& entry : pictureMasks_) {
        const auto equals = entry.find('=');
        if (equals == std::string::npos) {
            continue;
        }
        const std::string_view name = std::string_view(entry).substr(0, equals);
        const std::string_view mask = std::string_view(entry).substr(equals + 1);
        TField* field = FindField(name);
        if (field && !field->IsNull() && !MatchesPictureMask(field->AsString(), mask)) {
            // The focus moves first, because DatabaseError throws.
            field->FocusControl();
            DatabaseError(kMaskMismatch, {field->DisplayName(), mask});
        }
    }
}

}  // namespace qm::table
