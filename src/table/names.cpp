/*
 * Compares names by folding A to Z byte by byte, whatever the locale, and cuts semicolon lists
 * into names.
 */
#include "table/names.h"

namespace qm::table {
namespace {

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i])) {
            return false;
        }
    }
    return true;
}

std::vector<std::string> SplitFieldNames(std::string_view list) {
    std::vector<std::string> names;
    while (!list.empty()) {
        const auto end = list.find(';');
        const auto name = list.substr(0, end);
        if (!name.empty()) {
            names.emplace_back(name);
        }
        // For "A;;B" the rounds see "A", an empty part and "B", so two names come out; blanks
        // around a name are kept.
        list = end == std::string_view::npos ? std::string_view() : list.substr(end + 1);
    }
    return names;
}

}  // namespace qm::table
