/*
 * Keeps the full list in memory and cuts it only when Shown or Stored asks for a copy.
 */
#include "document/recent_files.h"

#include <algorithm>

#include "document/text_case.h"

namespace qm::document {
namespace {

std::vector<std::string> Leading(const std::vector<std::string>& paths, std::size_t count) {
    // The smaller of the two counts keeps the end iterator inside a shorter list.
    return {paths.begin(),
            paths.begin() + static_cast<std::ptrdiff_t>(std::min(count, paths.size()))};
}

}  // namespace

void TRecentFiles::Remember(const std::string& path) {
    const auto same = std::find_if(paths_.begin(), paths_.end(), [&](const std::string& entry) {
        return SameIgnoringAsciiCase(entry, path);
    });
    // Erasing before inserting keeps the path unique, and the newest spelling wins.
    if (same != paths_.end())
        paths_.erase(same);
    paths_.insert(paths_.begin(), path);
}

std::vector<std::string> TRecentFiles::Shown() const {
    return Leading(paths_, kShown);
}

std::vector<std::string> TRecentFiles::Stored() const {
    return Leading(paths_, kStored);
}

}  // namespace qm::document
