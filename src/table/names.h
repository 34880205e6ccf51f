#pragma once

#include <string>
#include <string_view>
#include <vector>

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

}  // namespace qm::table
