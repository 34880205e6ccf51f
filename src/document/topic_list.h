#pragma once

#include <string>
#include <vector>

namespace qm::document {

// The names of the topics for the move command: sorted ignoring the case of
// A to Z, and a name equal to one already present (so ignoring case) is
// not added again.
class TTopicList {
public:
    void Add(const std::string& name);
    void Clear() { names_.clear(); }
    const std::vector<std::string>& Names() const { return names_; }

private:
    std::vector<std::string> names_;
};

}  // namespace qm::document
