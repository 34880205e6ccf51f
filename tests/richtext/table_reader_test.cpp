/*
 * Feeds short RTF strings to ReadRtf and checks the tables in the Document that comes back. The
 * first suite flattens the document to a bracketed string through the two Shape functions, which
 * call each other, so that structure is compared apart from formatting. The tests after it wrap
 * their content with Body, which supplies a font and a colour table, and compare row and cell
 * formats directly. The last tests ask for very deep or very many nested tables and put bounds on
 * the result, measured with VisitTables.
 */
#include <gtest/gtest.h>

#include <string>

#include "richtext/document_builder.h"
#include "richtext/reader.h"

namespace qm::richtext {
namespace {

// Declared ahead because the two overloads call each other: a table's cells hold blocks, and a
// block may be a table.
std::string Shape(const std::vector<Block>& blocks);

// A table as {[cell|cell][cell]}, a cell's blocks parted by '/'.
std::string Shape(const Table& table) {
    std::string out = "{";
    for (const Row& row : table.rows) {
        out += '[';
        for (std::size_t i = 0; i < row.cells.size(); ++i) {
            // Without the parentheses the + would bind to the empty branch alone, and each cell
            // after the first would lose its text. An empty cell adds nothing but its bar, so two
            // empty cells and an x give [||x].
            out += (i > 0 ? "|" : "") + Shape(row.cells[i].blocks);
        }
        out += ']';
    }
    return out + "}";
}

std::string Shape(const std::vector<Block>& blocks) {
    std::string out;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        out += i > 0 ? "/" : "";
        if (const auto* paragraph = std::get_if<Paragraph>(&blocks[i])) {
            for (const Run& run : paragraph->runs) {
                out += run.text;
            }
        } else {
            // A block that is neither paragraph nor table makes std::get throw, so it cannot
            // vanish from the shape unnoticed.
            out += Shape(std::get<Table>(blocks[i]));
        }
    }
    return out;
}

struct ShapeCase {
    const char* name;
    const char* content;
    const char* shape;
};

class ReaderTableShape : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(ReaderTableShape, Reads) {
    // The space after \rtf1 ends that control word, so a case may begin with text as well as with
    // a control word.
    EXPECT_EQ(Shape(ReadRtf(std::string("{\\rtf1 ") + GetParam().content + "}").blocks),
              GetParam().shape);
}

// A '/' with nothing after it stands for an empty paragraph. It shows up where \cell follows a
// nested table directly, as in {[{[b]}/]}; with text in between, that text is the paragraph, as in
// {[{[b]}/x]}.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReaderTableShape,
    ::testing::Values(
        ShapeCase{"ControlStyle",
                  "\\pard before\\par\\trowd\\cellx100\\cellx200\\pard\\intbl a\\cell b\\cell\\row"
                  "\\trowd\\cellx100\\cellx200\\pard\\intbl c\\cell d\\cell\\row\\pard after\\par",
                  "before/{[a|b][c|d]}/after"},
        ShapeCase{"WithoutInTableMarks", "\\trowd\\cellx100\\cellx200 a\\cell b\\cell\\row",
                  "{[a|b]}"},
        ShapeCase{"ParagraphsInACell", "\\intbl a\\par b\\cell\\row", "{[a/b]}"},
        ShapeCase{"EmptyCells", "\\intbl\\cell\\cell x\\cell\\row", "{[||x]}"},
        ShapeCase{"TextAfterTheLastCellIsACell", "\\intbl a\\cell b\\row", "{[a|b]}"},
        ShapeCase{"UnfinishedRowIsKept", "\\intbl a\\cell b", "{[a|b]}"},
        ShapeCase{"ParagraphOutsidePartsTables",
                  "\\intbl a\\cell\\row\\pard b\\par\\intbl c\\cell\\row", "{[a]}/b/{[c]}"},
        ShapeCase{"EmptyRowIsDropped", "\\trowd\\cellx100\\row\\pard a\\par", "a"},
        ShapeCase{"NestedTableWithoutItsFallback",
                  "\\intbl a\\cell\\itap2 b\\nestcell c\\nestcell{\\*\\nesttableprops\\trowd"
                  "\\cellx50\\cellx90\\nestrow}{\\nonesttables b\\tab c\\par}\\itap1\\cell\\row",
                  "{[a|{[b|c]}/]}"},
        ShapeCase{"NestedTableFirstInItsCell",
                  "\\intbl\\itap2 b\\nestcell\\nestrow\\itap1 x\\cell\\row", "{[{[b]}/x]}"},
        ShapeCase{"NestedRowsMakeOneTable",
                  "\\intbl\\itap2 a\\nestcell\\nestrow b\\nestcell\\nestrow\\itap1\\cell\\row",
                  "{[{[a][b]}/]}"},
        ShapeCase{"CellMarkEndsTheNestedTableToo", "\\intbl\\itap2 b\\nestcell c\\cell\\row",
                  "{[{[b]}/c]}"},
        ShapeCase{"NestedTableLeftOpen", "\\intbl\\itap2 b\\nestcell", "{[{[b]}/]}"},
        ShapeCase{"ThreeDeep",
                  "\\intbl\\itap3 d\\nestcell\\nestrow\\itap2\\nestcell\\nestrow\\itap1\\cell\\row",
                  "{[{[{[d]}/]}/]}"},
        ShapeCase{"MarksOutsideTheBodyAreIgnored",
                  "{\\fonttbl{\\f0 A\\cell\\row;}}{\\*\\generator x\\cell\\row}a\\par", "a"}),
    [](const auto& info) { return std::string(info.param.name); });

// Font 0 is Arial; colour 1 red, colour 2 blue.
std::string Body(std::string_view content) {
    // The lone ';' before \red255 closes entry 0, the automatic colour, which is why red is number
    // 1.
    return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}{\\colortbl ;\\red255\\green0\\blue0;"
           "\\red0\\green0\\blue255;}" +
           std::string(content) + "}";
}

// The result refers into `document`, so the document must be a named object that outlives it, not
// a temporary.
const Table& FirstTable(const Document& document) {
    for (const Block& block : document.blocks) {
        if (const auto* table = std::get_if<Table>(&block)) {
            return *table;
        }
    }
    // ADD_FAILURE does not leave the function, so something must be returned that outlives the
    // call. Callers then stop at their own ASSERT on the row count.
    static const Table kNone;
    ADD_FAILURE() << "no table";
    return kNone;
}

TEST(ReaderTables, RowAndCellPropertiesAsDefined) {
    // Each \cellx closes one cell's definition, so the words before \cellx1000 belong to the first
    // cell and those up to \cellx2000 to the second. Three cells follow these two definitions; the
    // third is expected at 2000 + 1440 = 3440.
    const Document document = ReadRtf(
        Body("\\trowd\\trgaph50\\trleft-20\\clbrdrt\\brdrw15\\brdrdot\\brdrcf1\\clvmgf\\cellx1000"
             "\\clmgf\\clbrdrb\\brdrs\\clbrdrl\\brdrtnthsg\\brdrcf9\\cellx2000"
             "\\intbl a\\cell b\\cell c\\cell\\row"));
    const Table& table = FirstTable(document);
    ASSERT_EQ(table.rows.size(), 1u);
    const Row& row = table.rows[0];
    EXPECT_EQ(row.format.gap, 50);
    EXPECT_EQ(row.format.left, -20);
    ASSERT_EQ(row.cells.size(), 3u);
    // The second argument is the horizontal merge and the third the vertical one: \clvmgf sets
    // only the latter here, \clmgf only the former on the next cell.
    CellFormat first = MakeCellFormat(1000, Merge::kNone, Merge::kFirst);
    first.borders.top = MakeBorder(BorderStyle::kDotted, 15, Colour{255, 0, 0});
    EXPECT_EQ(row.cells[0].format, first);
    CellFormat second = MakeCellFormat(2000, Merge::kFirst);
    second.borders.bottom = MakeBorder(BorderStyle::kSingle, 0);
    // A style the model does not name reads as a single line; a colour
    // past the table as the automatic one.
    second.borders.left = MakeBorder(BorderStyle::kSingle, 0);
    EXPECT_EQ(row.cells[1].format, second);
    // A cell beyond the definitions stands a default width further right.
    EXPECT_EQ(row.cells[2].format, MakeCellFormat(3440));
}

TEST(ReaderTables, RowTakesTheDefinitionInForceWhenItEnds) {
    // Word processors restate a row's definition in a group just before the row mark.
    const Document document =
        ReadRtf(Body("\\trowd\\cellx100\\intbl a\\cell{\\trowd\\trgaph9\\cellx700\\row}"
                     "\\intbl b\\cell\\row"));
    const Table& table = FirstTable(document);
    ASSERT_EQ(table.rows.size(), 2u);
    // Both rows are held to the same values: the definition in the group replaces \cellx100 for
    // the first row, and it stays in force after the group closes, for the second row states none.
    for (const Row& row : table.rows) {
        ASSERT_EQ(row.cells.size(), 1u);
        EXPECT_EQ(row.format.gap, 9);
        EXPECT_EQ(row.cells[0].format.right_boundary, 700);
    }
}

// \clbrdrt is followed by no style of its own before \trbrdrt, \brdrb and \box name other borders,
// so the styles and width belong to the row and the paragraph.
TEST(ReaderTables, OtherBordersAreNotTheCells) {
    const Document document =
        ReadRtf(Body("\\trowd\\clbrdrt\\trbrdrt\\brdrs\\brdrw10\\cellx100\\pard\\intbl\\brdrb"
                     "\\brdrdb\\box\\brdrs a\\cell\\row"));
    const Table& table = FirstTable(document);
    ASSERT_EQ(table.rows.size(), 1u);
    EXPECT_EQ(table.rows[0].cells.at(0).format, MakeCellFormat(100));
}

// The nested \trowd is read while the outer row is still open, yet must not replace the outer gap
// of 1 and boundary of 5000.
TEST(ReaderTables, NestedRowsTakeTheirOwnDefinitions) {
    const Document document = ReadRtf(
        Body("\\trowd\\trgaph1\\cellx5000\\intbl\\itap2 x\\nestcell{\\*\\nesttableprops\\trowd"
             "\\trgaph2\\cellx900\\nestrow}{\\nonesttables x\\par}\\itap1\\cell\\row"));
    const Table& outer = FirstTable(document);
    ASSERT_EQ(outer.rows.size(), 1u);
    EXPECT_EQ(outer.rows[0].format.gap, 1);
    EXPECT_EQ(outer.rows[0].cells.at(0).format, MakeCellFormat(5000));
    // The at(0) just above throws if the row has no cells, so this unchecked index is in range.
    const auto& blocks = outer.rows[0].cells[0].blocks;
    ASSERT_EQ(blocks.size(), 2u);
    const Table& inner = std::get<Table>(blocks[0]);
    ASSERT_EQ(inner.rows.size(), 1u);
    EXPECT_EQ(inner.rows[0].format.gap, 2);
    EXPECT_EQ(inner.rows[0].cells.at(0).format, MakeCellFormat(900));
}

// Calls `visit` with every table and its depth.
template <typename Visit>
void VisitTables(const std::vector<Block>& blocks, Visit visit, int depth = 1) {
    for (const Block& block : blocks) {
        if (const auto* table = std::get_if<Table>(&block)) {
            // A table is visited before those in its cells, and only stepping into a cell raises
            // the depth.
            visit(depth);
            for (const Row& row : table->rows) {
                for (const Cell& cell : row.cells) {
                    VisitTables(cell.blocks, visit, depth + 1);
                }
            }
        }
    }
}

int Depth(const std::vector<Block>& blocks) {
    int deepest = 0;
    // `visit` is copied at each recursion, so the result must live outside it, behind a reference
    // capture.
    VisitTables(blocks, [&](int depth) { deepest = std::max(deepest, depth); });
    return deepest;
}

std::size_t CountTables(const std::vector<Block>& blocks) {
    std::size_t count = 0;
    VisitTables(blocks, [&](int) { ++count; });
    return count;
}

TEST(ReaderHostile, TablesNestNoDeeperThanTheLimit) {
    std::string body = "{\\rtf1 \\intbl\\itap40 deep\\nestcell\\nestrow";
    // Steps out from depth 39 to 2, ending a cell and a row at each; the outermost row takes the
    // plain \cell\row instead.
    for (int depth = 39; depth > 1; --depth) {
        body += "\\itap" + std::to_string(depth) + "\\nestcell\\nestrow";
    }
    body += "\\itap1\\cell\\row}";
    const Document document = ReadRtf(body);
    // Equality needs a limit of at most 40, the depth asked for. The text must also survive as a
    // cell's sole content.
    EXPECT_EQ(Depth(document.blocks), kMaxTableDepth);
    EXPECT_NE(Shape(document.blocks).find("[deep]"), std::string::npos);
}

// Each paragraph asking for the deepest nesting would open a table at every
// depth; the tables made stay in proportion to the input instead.
TEST(ReaderHostile, FewBytesCannotMakeManyTables) {
    std::string body = "{\\rtf1 ";
    for (int i = 0; i < 2000; ++i) {
        // \pard leaves the table, so the next round starts a new one. 2000 rounds of 24 bytes give
        // a bound of about 12,000 tables, against 64,000 if each round made 32.
        body += "\\itap32 x\\par\\pard y\\par";
    }
    body += "}";
    const Document document = ReadRtf(body);
    // Unchecked, every 24 bytes would make 32 tables.
    EXPECT_LE(CountTables(document.blocks), body.size() / 4);
    EXPECT_EQ(Depth(document.blocks), kMaxTableDepth);
}

}  // namespace
}  // namespace qm::richtext
