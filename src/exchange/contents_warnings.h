#pragma once

#include <string>
#include <vector>

#include "document/document_contents.h"

namespace qm::exchange {

// What a sound document holds that the format allows but its reader should
// know, one line each: topics that share a name (and so share their
// articles in every view), and articles whose topic does not exist (the
// program's tree does not show them).
std::vector<std::string> ContentsWarnings(const document::DocumentContents& contents);

}  // namespace qm::exchange
