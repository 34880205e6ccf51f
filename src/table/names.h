#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "table/database_errors.h"

namespace qm::table {

// Field and index names compare without regard to the case of A to Z.
bool SameText(std::string_view a, std::string_view b);

// The names of a field list "A;B;C", in order; empty parts are dropped.
std::vector<std::string> SplitFieldNames(std::string_view list);

// Position of the first item whose Name is `name` (compared as SameText), or -1.
template <typename Items>
int IndexOfName(const Items& items, std::string_view name) {
    int index = 0;
    for (const auto& item : items) {
        if (SameText(item.Name, name)) {
            return index;
        }
        ++index;
    }
    return -1;
}

// The first item whose Name is `name`; refuses a missing name with `notFound`.
template <typename Items>
const auto& FindByName(const Items& items, std::string_view name, std::string_view notFound) {
    const int index = IndexOfName(items, name);
    if (index < 0) {
        DatabaseError(notFound, {name});
    }
    return items[std::size_t(index)];
}

}  // namespace qm::table
