#pragma once

#include <filesystem>

namespace qm::filesafety {

// The name the previous version of a document is kept under: "NAME.qmr~".
std::filesystem::path PreviousVersionPath(const std::filesystem::path& document);

// Before a document is replaced: makes "NAME.qmr~" hold the file's present
// contents, replacing an older one in one step. The contents are linked
// rather than copied where the file system allows, so that a large document
// costs nothing to keep; a symbolic link keeps the version of the file it
// names. Nothing happens when there is no file yet. Raises the container's
// file errors when the copy cannot be made.
void KeepPreviousVersion(const std::filesystem::path& document);

}  // namespace qm::filesafety
