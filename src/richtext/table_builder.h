#pragma once

#include <cstddef>
#include <vector>

#include "richtext/document.h"
#include "richtext/row_definition.h"

namespace qm::richtext {

// Puts the paragraphs a reader finishes into the document or into the cell
// of the table they belong to. Depth 0 is the document itself, depth 1 a
// table in it, depth 2 a table in one of its cells and so on, up to
// `depth_limit` (deeper content stays at the limit). At most `table_limit`
// tables are made, so that a few bytes asking for deep nesting cannot make
// many; content asking for more stays in the innermost open table, and a
// cell mark with no table to end is a paragraph mark.
//
// A table ends when content of a smaller depth arrives; whatever it holds by
// then is kept, an unfinished cell or row included. Every cell the builder
// makes ends with a paragraph, and empty rows and tables are dropped.
class TableBuilder {
public:
    TableBuilder(int depth_limit, std::size_t table_limit);

    void AddParagraph(Paragraph paragraph, int depth);
    // `last` is the cell's last paragraph, which the cell mark ends.
    void EndCell(Paragraph last, int depth);
    // `pending` is text after the last cell mark; it makes a last cell of its
    // own only when it holds something.
    void EndRow(Paragraph pending, int depth);

    // The definition that the next row ending at this depth takes.
    RowDefinition& Definition(int depth);

    // Ends every open table and gives the document's blocks.
    std::vector<Block> Finish();

private:
    struct OpenTable {
        Table table;
        Row row;
        Cell cell;
    };

    int Clamp(int depth) const;
    void OpenTo(int depth);
    void CloseInnermost();
    void FinishRow(OpenTable& open, int depth);
    std::vector<Block>& Blocks();

    int depth_limit_;
    std::size_t tables_left_;
    std::vector<Block> document_;
    // open_[k] is the table at depth k + 1.
    std::vector<OpenTable> open_;
    std::vector<RowDefinition> definitions_;
};

}  // namespace qm::richtext
