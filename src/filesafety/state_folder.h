#pragma once

#include <filesystem>
#include <string>

namespace qm::filesafety {

// The program's folder for state that outlives a run but is no document
// of the user's, under the XDG state folder: $XDG_STATE_HOME when it is an
// absolute path, else ~/.local/state; then "quillmere/<what>". Made when
// missing, readable by the user alone, for it holds copies of documents.
// Raises std::filesystem::filesystem_error when it cannot be made.
std::filesystem::path StateFolder(const std::string& what);

}  // namespace qm::filesafety
