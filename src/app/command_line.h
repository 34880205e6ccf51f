#pragma once

#include <string>
#include <vector>

namespace qm::app {

// The document a start names: the arguments after the program joined by
// single blanks, so that a path with blanks arrives whole even when the
// caller did not quote it. No arguments name no document.
std::string PendingFileNameFrom(const std::vector<std::string>& arguments);

}  // namespace qm::app
