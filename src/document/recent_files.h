#pragma once

#include <string>
#include <vector>

namespace qm::document {

// The recent-document paths, most recent first, each kept once (paths
// compare ignoring the case of A to Z).
class TRecentFiles {
public:
    static constexpr std::size_t kShown = 5;
    static constexpr std::size_t kStored = 6;

    // The list as the settings store gave it.
    void Assign(std::vector<std::string> paths) { paths_ = std::move(paths); }
    // An opened document goes to the top, replacing its earlier entry.
    void Remember(const std::string& path);
    const std::vector<std::string>& Paths() const { return paths_; }
    // The entries the recent-file places show, and those written back.
    std::vector<std::string> Shown() const;
    std::vector<std::string> Stored() const;

private:
    std::vector<std::string> paths_;
};

}  // namespace qm::document
