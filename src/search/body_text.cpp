/*
 * Turns a stored body into plain text by parsing it into blocks and walking them recursively,
 * nested tables included, with one string and one first-paragraph flag shared by all levels.
 */
#include "search/body_text.h"

#include <utility>

#include "richtext/reader.h"
#include "richtext/visible_content.h"

namespace qm::search {
namespace {

// Each paragraph one line, a table's cells in reading order.
void AppendBlocks(std::string& text, bool& first, const std::vector<richtext::Block>& blocks) {
    for (const richtext::Block& block : blocks) {
        if (const auto* paragraph = std::get_if<richtext::Paragraph>(&block)) {
            if (richtext::IsHiddenParagraph(*paragraph))
                continue;
            // The flag is touched only after the hidden check, so a hidden paragraph leaves no
            // empty line, while a visible one without text still gets its own.
            if (!std::exchange(first, false))
                text += '\n';
            for (const richtext::Run& run : richtext::VisibleParagraph(*paragraph).runs)
                text += run.text;
            continue;
        }
        for (const richtext::Row& row : std::get<richtext::Table>(block).rows) {
            for (const richtext::Cell& cell : row.cells)
                AppendBlocks(text, first, cell.blocks);
        }
    }
}

}  // namespace

std::string BodyText(std::string_view storedBody) {
    std::string text;
    bool first = true;
    AppendBlocks(text, first, richtext::ReadRtf(storedBody).blocks);
    return text;
}

}  // namespace qm::search
