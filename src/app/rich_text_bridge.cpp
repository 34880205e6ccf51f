/*
 * Converts the richtext model to a QTextDocument and back by two recursive walks that mirror each
 * other. ToTextDocument clears the target and lets TWriter move one cursor through it, block by
 * block and into the table cells; FromTextDocument lets TReader iterate over frames and blocks to
 * rebuild the model. The format helpers work in pairs, one for each direction, so a change to one
 * side needs its match on the other. What the model holds and Qt lacks is stored under the
 * TProperty keys, and the reader goes by those rather than by what is drawn.
 */
#include "app/rich_text_bridge.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <algorithm>
#include <cmath>

namespace qm::app {
namespace {

using richtext::Block;

constexpr double kTwipsPerPixel = 15.0;

// Properties of our own in Qt's formats.
enum TProperty {
    // On a block: an empty block Qt needs beside a table, not a paragraph.
    kFiller = QTextFormat::UserProperty + 1,
    // On characters: hidden text.
    kHidden,
    // On a cell: its row's format, its own, and whether it only pads a row
    // shorter than the table.
    kRowGap,
    kRowLeft,
    kRightBoundary,
    kHorizontalMerge,
    kVerticalMerge,
    kBorders,
    kPadding,
};

double Pixels(int twips) {
    return twips / kTwipsPerPixel;
}

// Rounds instead of truncating, because fifteenths are not exact in binary: a product that lands
// just under 7 must come back as 7, not 6. So 720 twips go out as 48 pixels and return as 720.
int Twips(double pixels) {
    return static_cast<int>(std::lround(pixels * kTwipsPerPixel));
}

QColor QtColour(const richtext::Colour& colour) {
    return QColor(colour.red, colour.green, colour.blue);
}

richtext::Colour ModelColour(const QColor& colour) {
    return {static_cast<std::uint8_t>(colour.red()), static_cast<std::uint8_t>(colour.green()),
            static_cast<std::uint8_t>(colour.blue())};
}

// ---- Paragraphs and characters ----

Qt::Alignment QtAlignment(richtext::Alignment alignment) {
    switch (alignment) {
        case richtext::Alignment::kLeft:
            break;
        case richtext::Alignment::kCentre:
            return Qt::AlignHCenter;
        case richtext::Alignment::kRight:
            return Qt::AlignRight;
        case richtext::Alignment::kJustify:
            return Qt::AlignJustify;
    }
    return Qt::AlignLeft;
}

richtext::Alignment ModelAlignment(Qt::Alignment alignment) {
    switch (alignment & Qt::AlignHorizontal_Mask & ~Qt::AlignAbsolute) {
        case Qt::AlignHCenter:
            return richtext::Alignment::kCentre;
        case Qt::AlignRight:
            return richtext::Alignment::kRight;
        case Qt::AlignJustify:
            return richtext::Alignment::kJustify;
        default:
            return richtext::Alignment::kLeft;
    }
}

// The list kind is not set here, since in Qt a list is an object that a block belongs to;
// TWriter::Blocks puts the block into one. A block given this fresh format also loses whatever it
// carried before, the kFiller mark included.
QTextBlockFormat BlockFormat(const richtext::ParagraphFormat& format) {
    QTextBlockFormat block;
    block.setAlignment(QtAlignment(format.alignment));
    block.setLeftMargin(Pixels(format.left_indent));
    block.setTextIndent(Pixels(format.first_line_indent));
    block.setRightMargin(Pixels(format.right_indent));
    block.setTopMargin(Pixels(format.space_before));
    block.setBottomMargin(Pixels(format.space_after));
    QList<QTextOption::Tab> tabs;
    for (const int stop : format.tab_stops)
        tabs.append(QTextOption::Tab(Pixels(stop), QTextOption::LeftTab));
    block.setTabPositions(tabs);
    return block;
}

richtext::ParagraphFormat ParagraphFormat(const QTextBlock& block) {
    const QTextBlockFormat format = block.blockFormat();
    richtext::ParagraphFormat paragraph;
    paragraph.alignment = ModelAlignment(format.alignment());
    paragraph.left_indent = Twips(format.leftMargin());
    paragraph.first_line_indent = Twips(format.textIndent());
    paragraph.right_indent = Twips(format.rightMargin());
    paragraph.space_before = Twips(format.topMargin());
    paragraph.space_after = Twips(format.bottomMargin());
    for (const QTextOption::Tab& tab : format.tabPositions())
        paragraph.tab_stops.push_back(Twips(tab.position));
    if (const QTextList* list = block.textList()) {
        // Disc, circle and square count as bullets and every other style as numbering, so a list
        // of lower-case letters comes back as kNumbered. ListDisc and ListDecimal, the two styles
        // ListFormat writes, keep their kind.
        const QTextListFormat::Style style = list->format().style();
        paragraph.list = style == QTextListFormat::ListDisc ||
                                 style == QTextListFormat::ListCircle ||
                                 style == QTextListFormat::ListSquare
                             ? richtext::ListKind::kBullet
                             : richtext::ListKind::kNumbered;
    }
    return paragraph;
}

QTextListFormat ListFormat(richtext::ListKind kind) {
    QTextListFormat format;
    format.setStyle(kind == richtext::ListKind::kBullet ? QTextListFormat::ListDisc
                                                        : QTextListFormat::ListDecimal);
    // The paragraph's own indents place the text, as they do in the model.
    format.setIndent(0);
    return format;
}

QTextCharFormat CharFormat(const richtext::Run& run) {
    const richtext::CharacterFormat& format = run.format;
    QTextCharFormat chars;
    chars.setFontWeight(format.bold ? QFont::Bold : QFont::Normal);
    chars.setFontItalic(format.italic);
    chars.setFontUnderline(format.underline);
    chars.setFontStrikeOut(format.strike);
    if (!format.font.empty())
        chars.setFontFamilies({QString::fromStdString(format.font)});
    // The model counts sizes in half points: 21 becomes 10.5 points here, and CharacterFormat
    // doubles and rounds it back to 21.
    chars.setFontPointSize(format.size / 2.0);
    if (format.colour)
        chars.setForeground(QtColour(*format.colour));
    if (format.hidden)
        chars.setProperty(kHidden, true);
    if (run.link && !run.link->empty()) {
        chars.setAnchor(true);
        chars.setAnchorHref(QString::fromStdString(*run.link));
    }
    return chars;
}

// The reverse of CharFormat, apart from the link, which ReadParagraph takes. hasProperty separates
// a value that was set from Qt's default, so a missing family or colour stays missing, while a
// missing size becomes defaultSize, in half points.
richtext::CharacterFormat CharacterFormat(const QTextCharFormat& chars, int defaultSize) {
    richtext::CharacterFormat format;
    format.bold = chars.fontWeight() >= QFont::DemiBold;
    format.italic = chars.fontItalic();
    format.underline = chars.fontUnderline();
    format.strike = chars.fontStrikeOut();
    if (chars.hasProperty(QTextFormat::FontFamilies)) {
        const QStringList families = chars.fontFamilies().toStringList();
        if (!families.isEmpty())
            format.font = families.front().toStdString();
    }
    format.size = chars.hasProperty(QTextFormat::FontPointSize)
                      ? static_cast<int>(std::lround(chars.fontPointSize() * 2))
                      : defaultSize;
    if (chars.hasProperty(QTextFormat::ForegroundBrush))
        format.colour = ModelColour(chars.foreground().color());
    format.hidden = IsHiddenText(chars);
    return format;
}

// A line break inside a paragraph is '\n' in the model and the line
// separator in Qt.
QString QtText(const std::string& text) {
    QString qt = QString::fromStdString(text);
    // insertText would start a new block at a newline, splitting one paragraph in two; a line
    // separator breaks the line inside the block.
    qt.replace(QChar('\n'), QChar(QChar::LineSeparator));
    return qt;
}

std::string ModelText(QString text) {
    text.replace(QChar(QChar::LineSeparator), QChar('\n'));
    text.remove(QChar(QChar::ObjectReplacementCharacter));
    return text.toStdString();
}

// In half points, so 11 points give 22. Qt reports -1 points for a font sized in pixels, and then
// the model's own default applies.
int DefaultSize(const QTextDocument& document) {
    const double points = document.defaultFont().pointSizeF();
    return points > 0 ? static_cast<int>(std::lround(points * 2)) : richtext::kDefaultFontSize;
}

// Builds one run per stretch of equal format and link. Skipped fragments leave no trace, so like
// text on both sides of an image joins into one run. An empty block gives a paragraph without
// runs, which IsBlank relies on.
richtext::Paragraph ReadParagraph(const QTextBlock& block, int defaultSize) {
    richtext::Paragraph paragraph;
    paragraph.format = ParagraphFormat(block);
    for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
        const QTextFragment part = fragment.fragment();
        richtext::Run run;
        run.text = ModelText(part.text());
        if (run.text.empty())
            continue;
        const QTextCharFormat chars = part.charFormat();
        run.format = CharacterFormat(chars, defaultSize);
        if (chars.isAnchor() && !chars.anchorHref().isEmpty())
            run.link = chars.anchorHref().toStdString();
        // Qt may split text of one look into several fragments.
        if (!paragraph.runs.empty() && paragraph.runs.back().format == run.format &&
            paragraph.runs.back().link == run.link)
            paragraph.runs.back().text += run.text;
        else
            paragraph.runs.push_back(std::move(run));
    }
    return paragraph;
}

// ---- Tables ----

QVariantList BordersValue(const richtext::CellBorders& borders) {
    // One flat list of 16 values, four a side: style, width, whether a colour is set, and the
    // colour. ModelBorders depends on this layout and finds the bottom side, for one, at index 12.
    // The width stays in the model's unit.
    QVariantList value;
    for (const richtext::Border* border :
         {&borders.left, &borders.top, &borders.right, &borders.bottom}) {
        value << int(border->style) << border->width << border->colour.has_value()
              << (border->colour ? QtColour(*border->colour) : QColor());
    }
    return value;
}

richtext::CellBorders ModelBorders(const QVariantList& value) {
    richtext::CellBorders borders;
    richtext::Border* sides[] = {&borders.left, &borders.top, &borders.right, &borders.bottom};
    for (std::size_t side = 0; side < 4 && value.size() >= qsizetype(4 * side + 4); ++side) {
        const qsizetype at = qsizetype(4 * side);
        sides[side]->style = richtext::BorderStyle(value[at].toInt());
        sides[side]->width = value[at + 1].toInt();
        if (value[at + 2].toBool())
            sides[side]->colour = ModelColour(value[at + 3].value<QColor>());
    }
    return borders;
}

// How a cell's border looks in Qt: solid, at least a pixel wide for any
// style but none, in its colour.
void ShowBorders(QTextTableCellFormat& format, const richtext::CellBorders& borders) {
    // For display alone: TReader takes borders from kBorders, so the widening here does not reach
    // the model. A visible border of 10 twips, two thirds of a pixel, is drawn 1 pixel wide, and
    // one of 30 twips 2 pixels.
    const auto width = [](const richtext::Border& border) {
        return border.style == richtext::BorderStyle::kNone ? 0.0
                                                            : std::max(1.0, Pixels(border.width));
    };
    const auto brush = [](const richtext::Border& border) {
        return QBrush(border.colour ? QtColour(*border.colour) : QColor(Qt::black));
    };
    format.setLeftBorder(width(borders.left));
    format.setTopBorder(width(borders.top));
    format.setRightBorder(width(borders.right));
    format.setBottomBorder(width(borders.bottom));
    format.setLeftBorderBrush(brush(borders.left));
    format.setTopBorderBrush(brush(borders.top));
    format.setRightBorderBrush(brush(borders.right));
    format.setBottomBorderBrush(brush(borders.bottom));
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
}

// A padding cell fills a row shorter than the table; it takes its border
// and boundary from the longest row so that text typed into it becomes a
// cell of that shape.
QTextTableCellFormat CellFormat(const richtext::RowFormat& row, const richtext::Cell& cell,
                                bool padding) {
    QTextTableCellFormat format;
    // Qt has no format for a table row, so the row's gap and left edge are repeated on each of its
    // cells; TReader::Table picks them up from column 0.
    format.setProperty(kRowGap, row.gap);
    format.setProperty(kRowLeft, row.left);
    format.setProperty(kPadding, padding);
    format.setProperty(kRightBoundary, cell.format.right_boundary);
    // A padding cell borrows its shape from the longest row but not its merges, so text typed
    // there reads back as an unmerged cell.
    format.setProperty(kHorizontalMerge,
                       int(padding ? richtext::Merge::kNone : cell.format.horizontal_merge));
    format.setProperty(kVerticalMerge,
                       int(padding ? richtext::Merge::kNone : cell.format.vertical_merge));
    format.setProperty(kBorders, BordersValue(cell.format.borders));
    ShowBorders(format, cell.format.borders);
    const double gap = Pixels(row.gap);
    format.setLeftPadding(gap);
    format.setRightPadding(gap);
    return format;
}

// Writes depth first with one cursor: Blocks calls Table, which calls Blocks again for the cells,
// and the nested calls move the same cursor_. Table therefore has to leave it in the block after
// its table, where the outer Blocks carries on. List state is local to each Blocks call, so
// numbering does not run from a cell into the text around it.
class TWriter {
public:
    explicit TWriter(QTextDocument& target) : cursor_(&target) {}

    // Fills the container the cursor stands in (a document or a cell, which
    // both start with one empty block) with `blocks`.
    void Blocks(const std::vector<Block>& blocks) {
        // Whether the current block is still unused. It is at the start of a container and right
        // after a table, as Qt has a block there already; inserting another would leave a stray
        // empty paragraph.
        bool blockFree = true;
        bool afterTable = false;
        QTextList* list = nullptr;
        richtext::ListKind listKind = richtext::ListKind::kNone;
        for (const Block& block : blocks) {
            if (const auto* table = std::get_if<richtext::Table>(&block)) {
                // The block before the table will stay empty, as with a table that comes first or
                // follows another table; the mark keeps it from being read as a paragraph.
                if (blockFree)
                    MarkFiller();
                Table(*table);
                blockFree = true;
                afterTable = true;
                list = nullptr;
                listKind = richtext::ListKind::kNone;
                continue;
            }
            const auto& paragraph = std::get<richtext::Paragraph>(block);
            const QTextBlockFormat format = BlockFormat(paragraph.format);
            if (blockFree)
                cursor_.setBlockFormat(format);
            else
                cursor_.insertBlock(format, QTextCharFormat());
            blockFree = false;
            afterTable = false;
            // Consecutive paragraphs of one list kind make one list, so
            // that numbering runs on through them.
            if (paragraph.format.list == richtext::ListKind::kNone) {
                list = nullptr;
            } else if (list && listKind == paragraph.format.list) {
                list->add(cursor_.block());
            } else {
                list = cursor_.createList(ListFormat(paragraph.format.list));
            }
            listKind = paragraph.format.list;
            for (const richtext::Run& run : paragraph.runs)
                cursor_.insertText(QtText(run.text), CharFormat(run));
        }
        if (afterTable)
            MarkFiller();
    }

private:
    void MarkFiller() {
        QTextBlockFormat format = cursor_.blockFormat();
        format.setProperty(kFiller, true);
        cursor_.setBlockFormat(format);
    }

    void Table(const richtext::Table& table) {
        // The longest row gives the table its columns and their widths.
        const auto longest = std::max_element(
            table.rows.begin(), table.rows.end(),
            [](const auto& a, const auto& b) { return a.cells.size() < b.cells.size(); });
        if (longest == table.rows.end() || longest->cells.empty())
            return;
        // Rows of 2, 4 and 3 cells make a grid of 4 columns, in which the first row gets two
        // padding cells and the last row one.
        const std::size_t columns = longest->cells.size();
        QTextTableFormat format;
        format.setBorderCollapse(true);
        format.setBorder(0);
        format.setCellSpacing(0);
        format.setCellPadding(0);
        format.setColumnWidthConstraints(ColumnWidths(*longest));
        QTextTable* qtTable = cursor_.insertTable(int(table.rows.size()), int(columns), format);
        for (std::size_t r = 0; r < table.rows.size(); ++r) {
            const richtext::Row& row = table.rows[r];
            for (std::size_t c = 0; c < columns; ++c) {
                const bool padding = c >= row.cells.size();
                QTextTableCell qtCell = qtTable->cellAt(int(r), int(c));
                qtCell.setFormat(
                    CellFormat(row.format, padding ? longest->cells[c] : row.cells[c], padding));
                cursor_ = qtCell.firstCursorPosition();
                if (!padding)
                    Blocks(row.cells[c].blocks);
            }
        }
        // The last position of the table is still inside its last cell; one step to the next block
        // leads out to the block Qt keeps after a table.
        cursor_ = qtTable->lastCursorPosition();
        cursor_.movePosition(QTextCursor::NextBlock);
    }

    // Each column as wide as the row's cells are apart; none fixed where
    // the boundaries do not step right.
    static QList<QTextLength> ColumnWidths(const richtext::Row& row) {
        // With left at 0, boundaries at 1440 and 4320 give columns of 96 and 192 pixels. If a
        // boundary repeats or steps back, the whole list is dropped, not just that column, and Qt
        // sizes all the columns itself.
        QList<QTextLength> widths;
        int left = row.format.left;
        for (const richtext::Cell& cell : row.cells) {
            if (cell.format.right_boundary <= left)
                return {};
            widths.append(
                QTextLength(QTextLength::FixedLength, Pixels(cell.format.right_boundary - left)));
            left = cell.format.right_boundary;
        }
        return widths;
    }

    QTextCursor cursor_;
};

// Whether a cell holds nothing but empty paragraphs.
bool IsBlank(const std::vector<Block>& blocks) {
    // An empty vector counts as blank as well. A nested table does not, nor does a paragraph
    // holding just a space or a line break, since each makes a run.
    return std::all_of(blocks.begin(), blocks.end(), [](const Block& block) {
        const auto* paragraph = std::get_if<richtext::Paragraph>(&block);
        return paragraph && paragraph->runs.empty();
    });
}

// Rebuilds the model by the same recursion as TWriter, but keeps no position, so nested calls
// cannot disturb each other.
class TReader {
public:
    explicit TReader(const QTextDocument& source) : defaultSize_(DefaultSize(source)) {}

    // Works for a QTextFrame and a QTextTableCell alike, since both hand out the same kind of
    // iterator over child frames and blocks.
    template <typename Container>
    std::vector<Block> Blocks(const Container& container) {
        std::vector<Block> blocks;
        for (auto it = container.begin(); !it.atEnd(); ++it) {
            if (QTextFrame* frame = it.currentFrame()) {
                if (auto* table = qobject_cast<QTextTable*>(frame)) {
                    blocks.emplace_back(Table(*table));
                } else {
                    for (Block& inner : Blocks(*frame))
                        blocks.push_back(std::move(inner));
                }
                continue;
            }
            const QTextBlock block = it.currentBlock();
            // Both tests matter: a filler the user has typed into has become a real paragraph and
            // has to be kept.
            if (block.blockFormat().hasProperty(kFiller) && block.text().isEmpty())
                continue;
            blocks.emplace_back(ReadParagraph(block, defaultSize_));
        }
        return blocks;
    }

private:
    richtext::Table Table(const QTextTable& table) {
        richtext::Table model;
        for (int r = 0; r < table.rows(); ++r) {
            richtext::Row& row = model.rows.emplace_back();
            for (int c = 0; c < table.columns(); ++c) {
                const QTextTableCell cell = table.cellAt(r, c);
                // Qt returns one spanning cell for all the grid places it covers. Taking it just
                // at its top left corner stops its text from being read twice.
                if (!cell.isValid() || cell.row() != r || cell.column() != c)
                    continue;
                const QTextTableCellFormat format = cell.format().toTableCellFormat();
                if (c == 0) {
                    row.format.gap = format.intProperty(kRowGap);
                    row.format.left = format.intProperty(kRowLeft);
                }
                std::vector<Block> blocks = Blocks(cell);
                // A padding cell vanishes again while it is blank, which gives the short row back
                // its length; once it holds text or a table it stays, with the boundary and
                // borders CellFormat gave it.
                if (format.boolProperty(kPadding) && IsBlank(blocks))
                    continue;
                richtext::Cell& modelCell = row.cells.emplace_back();
                modelCell.blocks = std::move(blocks);
                modelCell.format.right_boundary = format.intProperty(kRightBoundary);
                modelCell.format.horizontal_merge =
                    richtext::Merge(format.intProperty(kHorizontalMerge));
                modelCell.format.vertical_merge =
                    richtext::Merge(format.intProperty(kVerticalMerge));
                modelCell.format.borders = ModelBorders(format.property(kBorders).toList());
            }
        }
        return model;
    }

    int defaultSize_;
};

}  // namespace

bool IsHiddenText(const QTextCharFormat& format) {
    return format.boolProperty(kHidden);
}

void ToTextDocument(const richtext::Document& document, QTextDocument& target) {
    // Leaves one empty block, the state TWriter::Blocks expects to start from.
    target.clear();
    TWriter(target).Blocks(document.blocks);
}

richtext::Document FromTextDocument(const QTextDocument& source) {
    richtext::Document document;
    document.blocks = TReader(source).Blocks(*source.rootFrame());
    return document;
}

}  // namespace qm::app
