/*
 * Filters hidden runs out of paragraphs and flattens a cell into a single line. CellLine feeds the
 * cell's blocks to a CellLineBuilder, which recurses through nested tables and appends the visible
 * runs it meets to one shared line. The results are copies, so the document stays as it was.
 */
#include "richtext/visible_content.h"

#include <algorithm>
#include <vector>

namespace qm::richtext {
namespace {

class CellLineBuilder {
public:
    void Add(const std::vector<Block>& blocks) {
        // Numbers are worked out per block list, so a list in a nested cell is counted on its own.
        const std::vector<int> numbers = ListNumbers(blocks);
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            if (const auto* paragraph = std::get_if<Paragraph>(&blocks[i])) {
                Add(*paragraph, numbers[i]);
                continue;
            }
            for (const Row& row : std::get<Table>(blocks[i]).rows) {
                for (const Cell& cell : row.cells) {
                    Add(cell.blocks);
                }
            }
        }
    }

    Paragraph Take() { return std::move(line_); }

private:
    void Add(const Paragraph& paragraph, int number) {
        Paragraph visible = VisibleParagraph(paragraph);
        // Leaving before the separator is built keeps a hidden or empty paragraph from adding a
        // second blank or a lone marker.
        if (visible.runs.empty()) {
            return;
        }
        std::string separator = line_.runs.empty() ? "" : " ";
        separator += ListMarker(paragraph.format.list, number);
        if (!separator.empty()) {
            // The separator is a run of its own with default format and no link, so it takes on
            // neither neighbour's look.
            line_.runs.push_back({std::move(separator), {}, std::nullopt});
        }
        for (Run& run : visible.runs) {
            std::replace(run.text.begin(), run.text.end(), '\t', ' ');
            std::replace(run.text.begin(), run.text.end(), '\n', ' ');
            line_.runs.push_back(std::move(run));
        }
    }

    Paragraph line_;
};

}  // namespace

Paragraph VisibleParagraph(const Paragraph& paragraph) {
    Paragraph visible;
    visible.format = paragraph.format;
    for (const Run& run : paragraph.runs) {
        if (!run.format.hidden) {
            visible.runs.push_back(run);
        }
    }
    return visible;
}

bool IsHiddenParagraph(const Paragraph& paragraph) {
    // all_of is true for no runs at all, so the first test keeps an empty paragraph from counting
    // as hidden.
    return !paragraph.runs.empty() && std::all_of(paragraph.runs.begin(), paragraph.runs.end(),
                                                  [](const Run& run) { return run.format.hidden; });
}

Paragraph CellLine(const Cell& cell) {
    CellLineBuilder builder;
    builder.Add(cell.blocks);
    return builder.Take();
}

}  // namespace qm::richtext
