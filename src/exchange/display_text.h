#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "document/document_contents.h"

namespace qm::exchange {

// A stored field value as one line of UTF-8 for people to read. Field values
// are single lines in the program, but a damaged or imported document may
// hold any byte: control characters (including the C1 controls that the
// undefined Windows-1252 bytes decode to, some of which terminals obey)
// become blanks so that they can neither break a layout nor drive a
// terminal.
std::string DisplayLine(std::string_view stored);

// Record ids for a message: "4, 7, 9", the first `shown` of them, then
// ", ..." when there are more.
std::string IdList(const std::vector<std::int32_t>& ids, std::size_t shown);

// An article's title as one line, "(untitled)" when it has none.
std::string DisplayTitle(const document::ArticleValues& article);

}  // namespace qm::exchange
