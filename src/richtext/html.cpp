/*
 * Turns a document model into one HTML string, built strictly front to back. RenderHtml makes a
 * fresh renderer for each call; RenderBlocks sends each visible block to RenderParagraph or
 * RenderTable, and RenderCell calls RenderBlocks again, so nested tables come out inside their
 * cell. These methods share only out_, to which they append, so every opening tag must be matched
 * by its closing tag before control returns to the caller. The free functions above the class
 * build CSS values as plain text, which is escaped as a whole when it goes into a style attribute.
 */
#include "richtext/html.h"

#include <cstdio>
#include <string_view>

#include "richtext/link_target.h"
#include "richtext/visible_content.h"

namespace qm::richtext {
namespace {

// Works byte by byte in a single pass: every special character is ASCII, so the bytes of longer
// UTF-8 characters pass through unchanged, and an ampersand just written is not escaped again.
void AppendEscaped(std::string& out, std::string_view text) {
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            case '\n':
                out += "&#10;";
                break;
            default:
                out += c;
                break;
        }
    }
}

void AppendText(std::string& out, std::string_view text) {
    // Splits before escaping, so that the br tags themselves are not escaped: "a\nb" gives "a", a
    // br and "b". AppendEscaped therefore never sees a line break from here.
    for (std::size_t end = text.find('\n'); end != text.npos; end = text.find('\n')) {
        AppendEscaped(out, text.substr(0, end));
        out += "<br>";
        text.remove_prefix(end + 1);
    }
    AppendEscaped(out, text);
}

// Twips (or half-points times ten) as points: 1 twip is 0.05 pt.
std::string Points(long long value) {
    // The sign is split off first so that quotient and remainder are both non-negative; -30 twips
    // gives "-", 1 and 50 hundredths, hence "-1.5pt".
    const long long magnitude = value < 0 ? -value : value;
    // Built by appending: GCC 12 warns falsely (-Wrestrict) about a literal
    // put in front of a string.
    std::string out = value < 0 ? "-" : "";
    out += std::to_string(magnitude / 20);
    // One twip is five hundredths of a point, so two decimals are exact. 25 twips leave 5, which
    // makes 25 hundredths and "1.25pt"; 1 twip gives "0.05pt", keeping the leading zero.
    const long long hundredths = magnitude % 20 * 5;
    if (hundredths != 0) {
        out += '.';
        out += static_cast<char>('0' + hundredths / 10);
        if (hundredths % 10 != 0) {
            out += static_cast<char>('0' + hundredths % 10);
        }
    }
    return out + "pt";
}

// A CSS string literal; the attribute escaping comes on top of this.
std::string CssString(std::string_view text) {
    std::string out = "'";
    for (const char c : text) {
        if (c == '\'' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escape[8];
            // The blank after the hex digits ends the CSS escape; without it a following digit or
            // letter a to f would be read as part of the number. The longest result is four
            // characters, which fits the buffer.
            std::snprintf(escape, sizeof escape, "\\%x ", static_cast<unsigned>(c));
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "'";
}

std::string ParagraphStyle(const ParagraphFormat& format) {
    std::string style = "white-space:pre-wrap";
    switch (format.alignment) {
        case Alignment::kCentre:
            style += ";text-align:center";
            break;
        case Alignment::kRight:
            style += ";text-align:right";
            break;
        case Alignment::kJustify:
            style += ";text-align:justify";
            break;
        case Alignment::kLeft:
            break;
    }
    // Lengths may be negative, as in a hanging indent: a first-line indent of -360 twips becomes
    // "text-indent:-18pt". Zero lengths are left out to keep the attribute short.
    const std::pair<const char*, int> lengths[] = {
        {"margin-left", format.left_indent},   {"text-indent", format.first_line_indent},
        {"margin-right", format.right_indent}, {"margin-top", format.space_before},
        {"margin-bottom", format.space_after},
    };
    for (const auto& [name, twips] : lengths) {
        if (twips != 0) {
            style += std::string(";") + name + ":" + Points(twips);
        }
    }
    return style;
}

std::string CssColour(const Colour& colour) {
    // Exactly enough for '#', six hex digits and the terminating null.
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", colour.red, colour.green, colour.blue);
    return text;
}

std::string RunStyle(const CharacterFormat& format) {
    std::string style;
    if (!format.font.empty()) {
        style += "font-family:" + CssString(format.font) + ";";
    }
    // Half-points times ten are twips, the unit Points expects: the default size 24 becomes 240
    // and then "12pt". The LL factor makes the product 64 bits wide, so a huge size cannot
    // overflow int.
    style += "font-size:" + Points(format.size * 10LL);
    if (format.colour) {
        style += ";color:" + CssColour(*format.colour);
    }
    return style;
}

// CSS knows fewer line styles than the model, so several styles share the nearest one and those
// not listed become solid. That includes kNone, which CellStyle has to filter out before calling.
std::string_view CssBorderStyle(BorderStyle style) {
    switch (style) {
        case BorderStyle::kDouble:
        case BorderStyle::kTriple:
            return "double";
        case BorderStyle::kDotted:
            return "dotted";
        case BorderStyle::kDashed:
        case BorderStyle::kSmallDashed:
        case BorderStyle::kDotDashed:
        case BorderStyle::kDotDotDashed:
            return "dashed";
        case BorderStyle::kEmbossed:
            return "ridge";
        case BorderStyle::kEngraved:
            return "groove";
        case BorderStyle::kInset:
            return "inset";
        case BorderStyle::kOutset:
            return "outset";
        default:
            return "solid";
    }
}

std::string CellStyle(const CellBorders& borders) {
    std::string style = "vertical-align:top";
    const std::pair<const char*, const Border*> sides[] = {
        {"left", &borders.left},
        {"top", &borders.top},
        {"right", &borders.right},
        {"bottom", &borders.bottom},
    };
    for (const auto& [side, border] : sides) {
        if (border->style == BorderStyle::kNone) {
            continue;
        }
        // A width of 15 twips with a single line gives "border-left:0.75pt solid". A border
        // without a usable width falls back to the CSS keyword "thin", and one without a colour
        // takes the cell's text colour, as CSS does by default.
        style += std::string(";border-") + side + ":" +
                 (border->width > 0 ? Points(border->width) : "thin") + " " +
                 std::string(CssBorderStyle(border->style));
        if (border->colour) {
            style += ' ';
            style += CssColour(*border->colour);
        }
    }
    return style;
}

// Cells that a merge covers are not written; the first cell of a merge spans
// them. A continuing cell with no merge before it stands on its own.
bool CoveredToTheLeft(const Row& row, std::size_t i) {
    // Looking one cell back is enough, because a continuing cell counts as part of a group too.
    // With kNone, kContinued, kContinued the second cell stands on its own and starts a group, and
    // the third is covered by it.
    return i > 0 && row.cells[i].format.horizontal_merge == Merge::kContinued &&
           row.cells[i - 1].format.horizontal_merge != Merge::kNone;
}

bool CoveredFromAbove(const Table& table, std::size_t r, std::size_t i) {
    // Rows are matched by cell index, not by right_boundary, so a row above that is too short ends
    // the merge. The index i must be valid in row r; only the row above is checked here.
    return r > 0 && table.rows[r].cells[i].format.vertical_merge == Merge::kContinued &&
           i < table.rows[r - 1].cells.size() &&
           table.rows[r - 1].cells[i].format.vertical_merge != Merge::kNone;
}

const char* ListTag(ListKind list) {
    // Anything but a bullet gives "ol", even kNone, so callers test for kNone first.
    return list == ListKind::kBullet ? "ul" : "ol";
}

class HtmlRenderer {
public:
    std::string Render(const Document& document);

private:
    void RenderBlocks(const std::vector<Block>& blocks);
    void RenderTable(const Table& table);
    void RenderCell(const Table& table, std::size_t r, std::size_t i);
    void RenderParagraph(const Paragraph& paragraph);
    void RenderRun(const Run& run);

    std::string out_;
};

std::string HtmlRenderer::Render(const Document& document) {
    RenderBlocks(document.blocks);
    // The move is spelled out because out_ is a member, which a plain return would copy. The
    // renderer is used for one document only.
    return std::move(out_);
}

void HtmlRenderer::RenderBlocks(const std::vector<Block>& blocks) {
    // Local to each call, so a list inside a table cell is opened and closed within that cell and
    // does not disturb a list outside it.
    ListKind open_list = ListKind::kNone;
    for (const Block& block : blocks) {
        const auto* paragraph = std::get_if<Paragraph>(&block);
        if (paragraph != nullptr && IsHiddenParagraph(*paragraph)) {
            // Skipped before the list kind is looked at, so a hidden paragraph between two items
            // does not split their list.
            continue;
        }
        const ListKind list = paragraph != nullptr ? paragraph->format.list : ListKind::kNone;
        // The old list closes before a new one opens. Going from a bullet to a numbered item
        // writes the end of the ul and then the start of the ol; a table or plain paragraph counts
        // as kNone and only closes.
        if (open_list != list && open_list != ListKind::kNone) {
            out_ += std::string("</") + ListTag(open_list) + ">\n";
        }
        if (open_list != list && list != ListKind::kNone) {
            out_ += std::string("<") + ListTag(list) + ">\n";
        }
        open_list = list;
        if (paragraph != nullptr) {
            RenderParagraph(VisibleParagraph(*paragraph));
        } else {
            RenderTable(std::get<Table>(block));
        }
    }
    // A list that runs up to the last block has no following block to close it.
    if (open_list != ListKind::kNone) {
        out_ += std::string("</") + ListTag(open_list) + ">\n";
    }
}

void HtmlRenderer::RenderTable(const Table& table) {
    out_ += "<table style=\"border-collapse:collapse\">\n";
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        // Written even if merges cover every cell of the row, since the rowspan of a cell above
        // counts this row too.
        out_ += "<tr>";
        for (std::size_t i = 0; i < table.rows[r].cells.size(); ++i) {
            RenderCell(table, r, i);
        }
        out_ += "</tr>\n";
    }
    out_ += "</table>\n";
}

void HtmlRenderer::RenderCell(const Table& table, std::size_t r, std::size_t i) {
    const Row& row = table.rows[r];
    // A covered cell writes nothing at all, so any blocks it holds are left out of the output.
    if (CoveredToTheLeft(row, i) || CoveredFromAbove(table, r, i)) {
        return;
    }
    // Counts the cells to the right that this one covers, itself included: kFirst, kContinued,
    // kContinued, kNone gives a colspan of 3.
    std::size_t columns = 1;
    while (i + columns < row.cells.size() && CoveredToTheLeft(row, i + columns)) {
        ++columns;
    }
    // Counts downwards in the same column. The size check must come before CoveredFromAbove, which
    // indexes the lower row without checking.
    std::size_t rows = 1;
    while (r + rows < table.rows.size() && i < table.rows[r + rows].cells.size() &&
           CoveredFromAbove(table, r + rows, i)) {
        ++rows;
    }
    out_ += "<td";
    if (columns > 1) {
        out_ += " colspan=\"" + std::to_string(columns) + "\"";
    }
    if (rows > 1) {
        out_ += " rowspan=\"" + std::to_string(rows) + "\"";
    }
    out_ += " style=\"";
    AppendEscaped(out_, CellStyle(row.cells[i].format.borders));
    out_ += "\">\n";
    RenderBlocks(row.cells[i].blocks);
    out_ += "</td>";
}

void HtmlRenderer::RenderParagraph(const Paragraph& paragraph) {
    const char* tag = paragraph.format.list == ListKind::kNone ? "p" : "li";
    out_ += std::string("<") + tag + " style=\"";
    AppendEscaped(out_, ParagraphStyle(paragraph.format));
    out_ += "\">";
    // Points into the paragraph's own runs, or is null while no link element is open.
    const std::string* open_link = nullptr;
    for (const Run& run : paragraph.runs) {
        const std::string* link = run.link && IsSafeLinkTarget(*run.link) ? &*run.link : nullptr;
        // Targets are compared by value, so neighbouring runs with equal targets share one link
        // even if their formats differ. A target that was refused counts as no link, and its text
        // is still written.
        const bool same_link =
            link == nullptr ? open_link == nullptr : open_link != nullptr && *link == *open_link;
        if (!same_link && open_link != nullptr) {
            out_ += "</a>";
        }
        if (!same_link && link != nullptr) {
            out_ += "<a href=\"";
            // Percent-encoding comes first and HTML escaping second: encoding leaves '&' alone,
            // and the escaping then makes it fit for the attribute.
            AppendEscaped(out_, PercentEncodedTarget(*link));
            out_ += "\">";
        }
        open_link = link;
        RenderRun(run);
    }
    if (open_link != nullptr) {
        out_ += "</a>";
    }
    // An empty paragraph still takes a line.
    if (paragraph.runs.empty()) {
        out_ += "<br>";
    }
    out_ += std::string("</") + tag + ">\n";
}

void HtmlRenderer::RenderRun(const Run& run) {
    const CharacterFormat& format = run.format;
    out_ += "<span style=\"";
    AppendEscaped(out_, RunStyle(format));
    out_ += "\">";
    // The order here is the nesting order. Tags open forwards and close backwards, so a bold and
    // struck run opens b, then s, and closes s, then b, all inside the span.
    const std::pair<bool, std::string_view> tags[] = {
        {format.bold, "b"}, {format.italic, "i"}, {format.underline, "u"}, {format.strike, "s"}};
    for (const auto& [on, tag] : tags) {
        if (on) {
            out_ += '<';
            out_ += tag;
            out_ += '>';
        }
    }
    AppendText(out_, run.text);
    for (auto it = std::rbegin(tags); it != std::rend(tags); ++it) {
        if (it->first) {
            out_ += "</" + std::string(it->second) + ">";
        }
    }
    out_ += "</span>";
}

}  // namespace

std::string EscapeHtml(std::string_view text) {
    std::string out;
    // A line break comes out as a character reference here, not as a br tag as in the body,
    // because the result may also stand in an attribute.
    AppendEscaped(out, text);
    return out;
}

std::string RenderHtml(const Document& document) {
    return HtmlRenderer().Render(document);
}

}  // namespace qm::richtext
