/*
 * Keeps the ordered field list and reports each change to its owner through OnChange.
 */
#include "table/field_defs.h"

#include "table/database_errors.h"
#include "table/names.h"

namespace qm::table {

TFieldDef& TFieldDefs::Add(std::string name, TFieldType type, std::int32_t size, bool required) {
    // Numbers start at 1: with two definitions present, the new one gets 3.
    const auto fieldNo = static_cast<std::int32_t>(items_.size()) + 1;
    items_.push_back(TFieldDef{std::move(name), type, size, 0, required, fieldNo});
    Changed();
    // The reference lasts only until the next Add or Clear, as the vector may move its items.
    return items_.back();
}

void TFieldDefs::Clear() {
    items_.clear();
    Changed();
}

int TFieldDefs::IndexOf(std::string_view name) const {
    return IndexOfName(items_, name);
}

const TFieldDef& TFieldDefs::Find(std::string_view name) const {
    return FindByName(items_, name, kFieldNotFound);
}

void TFieldDefs::Changed() const {
    if (OnChange) {
        OnChange();
    }
}

}  // namespace qm::table
