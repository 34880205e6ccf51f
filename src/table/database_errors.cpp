/*
 * Fills message patterns with their arguments and throws the result as an EDatabaseError.
 */
#include "table/database_errors.h"

#include "engine/database_error.h"

namespace qm::table {

std::string FormatText(std::string_view pattern, std::initializer_list<std::string_view> args) {
    std::string text;
    auto next = args.begin();
    std::size_t start = 0;
    for (std::size_t at = pattern.find("%s"); at != std::string_view::npos && next != args.end();
         at = pattern.find("%s", start)) {
        text.append(pattern.substr(start, at - start));
        text.append(*next++);
        // The search goes on in the pattern behind the place just filled, so a "%s" inside an
        // argument stays as it is.
        start = at + 2;
    }
    text.append(pattern.substr(start));
    return text;
}

void DatabaseError(std::string_view pattern, std::initializer_list<std::string_view> args) {
    throw EDatabaseError(FormatText(pattern, args));
}

}  // namespace qm::table
