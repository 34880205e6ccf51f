#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "richtext/document.h"

namespace qm::exchange {

// A pipe table row split into its cells' Markdown: an outer pipe at either
// end is optional, and an escaped pipe belongs to its cell.
std::vector<std::string_view> SplitTableRow(std::string_view line);

// Whether a line is the delimiter row under a header of `columns` cells,
// such as "| --- | :-: |".
bool IsTableDelimiterRow(std::string_view line, std::size_t columns);

// A rich-text row of one paragraph per cell, at most `columns` cells (those
// past the header are not part of the table), the columns sharing the width
// of a page.
richtext::Row MarkdownTableRow(std::string_view line, std::size_t columns);

}  // namespace qm::exchange
