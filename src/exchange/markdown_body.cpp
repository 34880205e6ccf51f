/*
 * Turns Markdown text into a rich-text document, and from there into RTF. The text is read once,
 * line by line: each line either belongs to an open code fence, is recognised as a block marker,
 * or is collected as text of the open block. A block reaches the document only when something ends
 * it, such as a blank line, another marker or the end of the text, and its inline markup is read
 * at that point from the joined lines. The collected lines are views into the input, which must
 * therefore stay alive and unchanged during the whole read.
 */
#include "exchange/markdown_body.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "exchange/markdown_inline.h"
#include "exchange/markdown_table.h"
#include "richtext/writer.h"

namespace qm::exchange {
namespace {

constexpr std::string_view kCodeFont = "Courier New";
// Half-points for heading levels 1 to 6; body text is 24 (12 points).
constexpr std::array<int, 6> kHeadingSizes{36, 32, 28, 26, 24, 24};
// Twips: a block quote is set in by half an inch.
constexpr int kQuoteIndent = 720;

bool IsBlankLine(std::string_view line) {
    return line.find_first_not_of(" \t") == std::string_view::npos;
}

std::string_view TrimStart(std::string_view text) {
    const std::size_t start = text.find_first_not_of(" \t");
    return start == std::string_view::npos ? std::string_view() : text.substr(start);
}

std::string_view TrimEnd(std::string_view text) {
    const std::size_t end = text.find_last_not_of(" \t");
    return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

// Block markers may stand after up to three blanks; more make the line
// text.
std::size_t LeadingSpaces(std::string_view line) {
    std::size_t count = 0;
    while (count < line.size() && line[count] == ' ') {
        ++count;
    }
    return count;
}

// Counts only the run at the start of the text: "## a #" has a run of 2 for '#'. It is 0 for an
// empty text.
std::size_t RunOf(std::string_view text, char c) {
    std::size_t count = 0;
    while (count < text.size() && text[count] == c) {
        ++count;
    }
    return count;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// "---", "* * *", "___": a rule, which an article body has no form for.
bool IsThematicBreak(std::string_view line) {
    // The first character decides the mark, and all others must be the same mark or a blank: "* *
    // *" has three marks and passes, "*-*" does not.
    if (line.empty() || (line[0] != '-' && line[0] != '*' && line[0] != '_')) {
        return false;
    }
    std::size_t marks = 0;
    for (const char c : line) {
        if (c == line[0]) {
            ++marks;
        } else if (c != ' ' && c != '\t') {
            return false;
        }
    }
    return marks >= 3;
}

// The underline of a setext heading: 1 for "===", 2 for "---".
int SetextLevel(std::string_view line) {
    // Only blanks at the end are allowed, so "- -" is no underline, while a single "-" is one.
    const std::string_view marks = TrimEnd(line);
    if (marks.empty() || (marks[0] != '=' && marks[0] != '-') ||
        RunOf(marks, marks[0]) != marks.size()) {
        return 0;
    }
    return marks[0] == '=' ? 1 : 2;
}

// `kNone` means the line is no list item; `content` is a view into the line that was examined.
struct ListMarker {
    richtext::ListKind kind = richtext::ListKind::kNone;
    std::string_view content;
};

ListMarker ListItem(std::string_view line) {
    std::size_t marker_end = 0;
    richtext::ListKind kind = richtext::ListKind::kNone;
    if (!line.empty() && (line[0] == '-' || line[0] == '*' || line[0] == '+')) {
        marker_end = 1;
        kind = richtext::ListKind::kBullet;
    } else {
        const std::size_t digits = std::min<std::size_t>(
            std::find_if_not(line.begin(), line.end(), IsDigit) - line.begin(), 10);
        // One to nine digits and then '.' or ')': "12) x" has two digits, so the marker ends at 3
        // and the content is "x". The number itself is not kept.
        if (digits >= 1 && digits <= 9 && digits < line.size() &&
            (line[digits] == '.' || line[digits] == ')')) {
            marker_end = digits + 1;
            kind = richtext::ListKind::kNumbered;
        }
    }
    // The marker needs a blank or the end of the line after it. This keeps "*word*" and "-5" as
    // text, while "-" alone is an item without content.
    if (kind == richtext::ListKind::kNone ||
        (marker_end < line.size() && line[marker_end] != ' ' && line[marker_end] != '\t')) {
        return {};
    }
    return {kind, TrimStart(line.substr(marker_end))};
}

// Without its closing run of '#', which needs a blank before it.
std::string_view HeadingText(std::string_view text) {
    text = TrimEnd(TrimStart(text));
    std::size_t end = text.size();
    while (end > 0 && text[end - 1] == '#') {
        --end;
    }
    // "Title ##" loses its run and becomes "Title"; in "C#" a letter stands before the run, so the
    // text stays whole. A text of nothing but '#' becomes empty.
    if (end == 0 || text[end - 1] == ' ' || text[end - 1] == '\t') {
        text = TrimEnd(text.substr(0, end));
    }
    return text;
}

// An odd number of backslashes at the end: the last one is not escaped.
bool EndsInBackslash(std::string_view line) {
    std::size_t count = 0;
    while (count < line.size() && line[line.size() - 1 - count] == '\\') {
        ++count;
    }
    return count % 2 == 1;
}

// Holds the one block that is open at a time: a fence, a table, or the lines of a paragraph, item
// or quote. A fence or a table is opened only once `lines_` has been emptied. A reader serves for
// one text, since `Read` moves the document out.
class BlockReader {
public:
    richtext::Document Read(std::string_view text) {
        while (!text.empty()) {
            const std::size_t end = text.find('\n');
            // Without a further line break `end` is npos, and the line is the whole rest of the
            // text.
            std::string_view line = text.substr(0, end);
            if (!line.empty() && line.back() == '\r') {
                line.remove_suffix(1);
            }
            Line(line);
            text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        }
        // A fence that is never closed runs to the end of the text and keeps its lines.
        if (fence_) {
            CloseFence();
        }
        Flush();
        return std::move(document_);
    }

private:
    // `kParagraph` is also the state between blocks, when no lines are collected.
    enum class Block { kParagraph, kItem, kQuote };

    // `columns` is counted from the header row and used for every row that follows.
    struct OpenTable {
        richtext::Table table;
        std::size_t columns;
    };

    // What the opening line fixed: a closing line must repeat `mark` at least `length` times, and
    // up to `indent` blanks are taken off each line of code.
    struct Fence {
        char mark;
        std::size_t length;
        std::size_t indent;
        std::vector<std::string_view> lines;
    };

    void Line(std::string_view line) {
        // Comes before all other tests, because blank lines and markers inside a fence are code.
        if (fence_) {
            FenceLine(line);
            return;
        }
        const std::size_t indent = LeadingSpaces(line);
        if (IsBlankLine(line)) {
            Flush();
            return;
        }
        // Four or more blanks make the line plain text here, not a code block. The tests below can
        // rely on `content` not being empty, as blank lines have already returned.
        if (indent >= 4) {
            Text(line);
            return;
        }
        const std::string_view content = line.substr(indent);
        const char first = content[0];
        // A backtick fence may have no further backtick on its line, so "```x```" stays text with
        // inline code. Whatever follows the opening marks is dropped.
        if ((first == '`' || first == '~') && RunOf(content, first) >= 3 &&
            (first == '~' || content.find('`', RunOf(content, first)) == std::string_view::npos)) {
            Flush();
            fence_ = Fence{first, RunOf(content, first), indent, {}};
            return;
        }
        if (first == '#') {
            const std::size_t level = RunOf(content, '#');
            // "#word" and a run of seven or more are no headings and go on to the tests below.
            if (level <= kHeadingSizes.size() &&
                (level == content.size() || content[level] == ' ' || content[level] == '\t')) {
                Flush();
                Heading(static_cast<int>(level), HeadingText(content.substr(level)));
                return;
            }
        }
        // Must come before the test for a rule: "---" directly under paragraph lines makes them a
        // heading, and anywhere else it is a rule. The lines are taken here instead of flushed,
        // which would write them as an ordinary paragraph.
        if (const int level = SetextLevel(content);
            level > 0 && block_ == Block::kParagraph && !lines_.empty()) {
            const std::string text = Joined();
            lines_.clear();
            Heading(level, text);
            return;
        }
        // Must come before the list test, which would take "* * *" for an item. The rule only ends
        // the open block.
        if (IsThematicBreak(content)) {
            Flush();
            return;
        }
        if (first == '>') {
            QuoteLine(content.substr(content.size() > 1 && content[1] == ' ' ? 2 : 1));
            return;
        }
        if (const ListMarker item = ListItem(content); item.kind != richtext::ListKind::kNone) {
            // Flushing has to come first, since it writes the previous block by the old `block_`
            // and then resets it.
            Flush();
            block_ = Block::kItem;
            list_ = item.kind;
            if (!item.content.empty()) {
                lines_.push_back(item.content);
            }
            return;
        }
        Text(line);
    }

    // A line that is no block marker continues the open block (so also an
    // item or a quote, lazily, or a table) or starts a paragraph; a
    // paragraph's first line with a delimiter row under it is a table's
    // header.
    void Text(std::string_view line) {
        if (table_) {
            table_->table.rows.push_back(MarkdownTableRow(line, table_->columns));
            return;
        }
        // Only the second line of a paragraph can turn it into a table; with two lines collected
        // the test no longer applies.
        if (block_ == Block::kParagraph && lines_.size() == 1) {
            const std::size_t columns = SplitTableRow(lines_[0]).size();
            if (IsTableDelimiterRow(line, columns)) {
                table_ = OpenTable{{{MarkdownTableRow(lines_[0], columns)}}, columns};
                lines_.clear();
                return;
            }
        }
        // Blanks at the end are kept, because `Joined` reads hard breaks from them.
        lines_.push_back(TrimStart(line));
    }

    void QuoteLine(std::string_view content) {
        if (block_ != Block::kQuote) {
            Flush();
            block_ = Block::kQuote;
        }
        if (IsBlankLine(content)) {
            // A bare ">" ends the quoted paragraph but not the quote. `Flush` resets `block_`, so
            // it is set again: "> a", ">", "> b" gives two indented paragraphs.
            Flush();
            block_ = Block::kQuote;
        } else {
            lines_.push_back(TrimStart(content));
        }
    }

    void FenceLine(std::string_view line) {
        const std::size_t indent = LeadingSpaces(line);
        const std::string_view content = line.substr(indent);
        // A shorter run does not close the fence: one opened with four backticks can hold a line
        // of three.
        if (indent < 4 && RunOf(content, fence_->mark) >= fence_->length &&
            IsBlankLine(content.substr(RunOf(content, fence_->mark)))) {
            CloseFence();
            return;
        }
        // With a fence set in by 2, a line with 5 blanks keeps 3 and a line with 1 keeps none.
        line.remove_prefix(std::min(indent, fence_->indent));
        fence_->lines.push_back(line);
    }

    // The code becomes one paragraph with line breaks inside it. Its run is built directly,
    // without the inline reader, so that '*' or '_' in code stays as written. An empty fence still
    // gives an empty paragraph.
    void CloseFence() {
        std::string code;
        for (std::size_t i = 0; i < fence_->lines.size(); ++i) {
            code += i == 0 ? "" : "\n";
            code += fence_->lines[i];
        }
        richtext::Paragraph paragraph;
        if (!code.empty()) {
            richtext::CharacterFormat format;
            format.font = std::string(kCodeFont);
            paragraph.runs.push_back(richtext::Run{std::move(code), format, std::nullopt});
        }
        document_.blocks.emplace_back(std::move(paragraph));
        fence_.reset();
    }

    // `level` must be 1 to 6, as it indexes the size table: level 3 takes 28. The heading is
    // appended at once, so the caller has to have dealt with the open block before.
    void Heading(int level, std::string_view text) {
        richtext::CharacterFormat format;
        format.bold = true;
        format.size = kHeadingSizes[static_cast<std::size_t>(level - 1)];
        document_.blocks.emplace_back(richtext::Paragraph{{}, ReadInlineMarkdown(text, format)});
    }

    // The open block's lines as one text: a line ending in a backslash or
    // in two blanks ends in a hard break, any other line break is a blank.
    std::string Joined() const {
        std::string text;
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            std::string_view line = lines_[i];
            // No break can follow the last line, so its blanks go and a backslash at its end
            // stays.
            if (i + 1 == lines_.size()) {
                text += TrimEnd(line);
            } else if (EndsInBackslash(line)) {
                line.remove_suffix(1);
                text += line;
                text += '\n';
            } else {
                const std::string_view trimmed = TrimEnd(line);
                text += trimmed;
                // "a" with two blanks before "b" gives a line break between them, with one blank
                // just "a b".
                text += line.size() - trimmed.size() >= 2 ? '\n' : ' ';
            }
        }
        return text;
    }

    // Writes the open block, if there is one, and returns to the state between blocks. With
    // nothing open it adds nothing, so it can be called before any new block.
    void Flush() {
        if (table_) {
            document_.blocks.emplace_back(std::move(table_->table));
            table_.reset();
        }
        // An item is written even without text, so a lone "-" still gives a list paragraph.
        if (!lines_.empty() || block_ == Block::kItem) {
            richtext::Paragraph paragraph;
            if (block_ == Block::kItem) {
                paragraph.format.list = list_;
            } else if (block_ == Block::kQuote) {
                paragraph.format.left_indent = kQuoteIndent;
            }
            paragraph.runs = ReadInlineMarkdown(Joined(), richtext::CharacterFormat{});
            document_.blocks.emplace_back(std::move(paragraph));
        }
        lines_.clear();
        block_ = Block::kParagraph;
    }

    richtext::Document document_;
    std::vector<std::string_view> lines_;
    Block block_ = Block::kParagraph;
    // Means something only while `block_` is `kItem`; `Flush` leaves the old value in place.
    richtext::ListKind list_ = richtext::ListKind::kNone;
    std::optional<Fence> fence_;
    std::optional<OpenTable> table_;
};

}  // namespace

richtext::Document ReadMarkdown(std::string_view utf8) {
    return BlockReader().Read(utf8);
}

std::string RtfFromMarkdown(std::string_view utf8) {
    return richtext::WriteRtf(ReadMarkdown(utf8));
}

}  // namespace qm::exchange
