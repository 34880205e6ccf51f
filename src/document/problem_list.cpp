/*
 * Stores the first kMaxLines problems and merely counts later ones: after 203 calls, Lines returns
 * 200 problems and a closing "3 more problems".
 */
#include "document/problem_list.h"

namespace qm::document {

void TProblemList::Add(std::string_view problem) {
    if (lines_.size() >= kMaxLines) {
        ++suppressed_;
        return;
    }
    lines_.push_back(subject_ + ": " + std::string(problem));
}

std::vector<std::string> TProblemList::Lines() const {
    std::vector<std::string> lines = lines_;
    if (suppressed_ > 0)
        lines.push_back(subject_ + ": " + std::to_string(suppressed_) + " more problems");
    return lines;
}

}  // namespace qm::document
