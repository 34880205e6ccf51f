/*
 * Inserts each topic name at its sorted place, with one binary search serving both to find the
 * place and to spot a duplicate.
 */
#include "document/topic_list.h"

#include <algorithm>

#include "document/text_case.h"

namespace qm::document {

void TTopicList::Add(const std::string& name) {
    const auto at = std::lower_bound(
        names_.begin(), names_.end(), name,
        [](const std::string& a, const std::string& b) { return LessIgnoringAsciiCase(a, b); });
    // The search stops at the first name not less than the new one, so an equal name can only be
    // here. With "Alpha" present, "ALPHA" is dropped and the first spelling stays.
    if (at != names_.end() && SameIgnoringAsciiCase(*at, name))
        return;
    names_.insert(at, name);
}

}  // namespace qm::document
