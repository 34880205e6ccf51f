#pragma once

#include <string>
#include <string_view>

namespace qm::search {

// A stored article body (RTF, or plain Windows-1252 text) as the text an
// editor shows: UTF-8, paragraphs separated by '\n', without list markers
// or hidden text, so that positions in it are positions in the editor's
// text (outside tables, whose cells follow each other as paragraphs).
std::string BodyText(std::string_view storedBody);

}  // namespace qm::search
