#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qm::document {

// Readable problem lines about one subject, each led by the subject's name.
// A badly damaged table can fault on every record, so after a limit only the
// number of further problems is kept.
class TProblemList {
public:
    static constexpr std::size_t kMaxLines = 200;

    explicit TProblemList(std::string subject) : subject_(std::move(subject)) {}

    void Add(std::string_view problem);
    bool Empty() const { return lines_.empty(); }
    std::size_t Count() const { return lines_.size() + suppressed_; }
    // The lines, with a closing line counting the ones left out.
    std::vector<std::string> Lines() const;

private:
    std::string subject_;
    std::vector<std::string> lines_;
    std::size_t suppressed_ = 0;
};

}  // namespace qm::document
