#pragma once

#include <string>
#include <string_view>

namespace qm::exchange {

// UTF-8 plain text as an article body: written as RTF by the rich-text
// writer, a paragraph per line; the line break that ends the last line
// starts no further paragraph. "\r\n" counts as one line break.
std::string RtfFromPlainText(std::string_view utf8);

}  // namespace qm::exchange
