/*
 * Keeps a table's index list and calls OnChange after each change. Changing the list doesn't touch
 * the updated flag, which is left to the callers.
 */
#include "table/index_defs.h"

#include <algorithm>

#include "table/database_errors.h"
#include "table/names.h"

namespace qm::table {

TIndexDef& TIndexDefs::Add(std::string name, std::string fields, TIndexOptions options) {
    items_.push_back(TIndexDef{std::move(name), std::move(fields), options});
    Changed();
    return items_.back();
}

void TIndexDefs::Clear() {
    items_.clear();
    Changed();
}

void TIndexDefs::Assign(std::vector<TIndexDef> items) {
    items_ = std::move(items);
    Changed();
}

int TIndexDefs::IndexOf(std::string_view name) const {
    return IndexOfName(items_, name);
}

const TIndexDef& TIndexDefs::Find(std::string_view name) const {
    return FindByName(items_, name, kIndexNotFound);
}

const TIndexDef* TIndexDefs::FindForFields(std::string_view fields) const {
    const auto wanted = SplitFieldNames(fields);
    for (const auto& def : items_) {
        const auto names = SplitFieldNames(def.Fields);
        // Number and order of the fields both count: "A;B" matches neither "B;A" nor "A". If
        // several indexes match, the first in the list is taken.
        if (std::equal(names.begin(), names.end(), wanted.begin(), wanted.end(), SameText)) {
            return &def;
        }
    }
    return nullptr;
}

void TIndexDefs::Changed() const {
    // Calling an empty std::function would throw, and a list without an owner has none set.
    if (OnChange) {
        OnChange();
    }
}

}  // namespace qm::table
