#include "richtext/markdown.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "richtext/link_target.h"
#include "richtext/visible_content.h"

namespace qm::richtext {
namespace {

struct Emphasis {
    unsigned flag;
    std::string_view delimiter;
};

constexpr Emphasis kEmphases[] = {{1, "**"}, {2, "*"}, {4, "~~"}};

unsigned EmphasisOf(const CharacterFormat& format) {
    return (format.bold ? 1u : 0u) | (format.italic ? 2u : 0u) | (format.strike ? 4u : 0u);
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsBlankRun(const Run& run) {
    return run.text.find_first_not_of(" \t") == std::string::npos;
}

// For each run, how many runs from it on keep each emphasis (blank runs
// change nothing). Delimiters nest, so the emphasis that lasts longer has to
// open first: `***a**b*` reads as intended where `***a***b*` does not.
std::vector<std::array<std::size_t, 3>> EmphasisSpans(const std::vector<Run>& runs) {
    std::vector<std::array<std::size_t, 3>> spans(runs.size() + 1);
    for (std::size_t i = runs.size(); i-- > 0;) {
        const unsigned emphasis = EmphasisOf(runs[i].format);
        for (std::size_t e = 0; e < 3; ++e) {
            const bool keeps = (emphasis & kEmphases[e].flag) != 0 || IsBlankRun(runs[i]);
            spans[i][e] = keeps ? spans[i + 1][e] + 1 : 0;
        }
    }
    return spans;
}

bool IsBlankParagraph(const Paragraph& paragraph) {
    for (const Run& run : paragraph.runs) {
        if (run.text.find_first_not_of(" \t\n") != std::string::npos) {
            return false;
        }
    }
    return true;
}

std::string LinkDestination(std::string_view target) {
    std::string out;
    for (const char c : target) {
        if (c == ' ') {
            out += "%20";
        } else if (c == '\t') {
            out += "%09";
        } else if (c == '\n') {
            out += "%0A";
        } else {
            // A pipe would end a table cell even inside a link.
            if (c == '(' || c == ')' || c == '\\' || c == '<' || c == '>' || c == '|') {
                out += '\\';
            }
            out += c;
        }
    }
    return out;
}

class MarkdownRenderer {
public:
    std::string Render(const Document& document);

private:
    void RenderTable(const Table& table);
    void RenderRow(const Row& row, std::size_t columns);
    void RenderParagraph(const Paragraph& paragraph, const std::string& marker);
    void Piece(std::string_view text, unsigned emphasis, const std::array<std::size_t, 3>& spans,
               const std::string* link);
    void CloseEmphasis(unsigned keep);
    void CloseAll();
    void FlushBlanks();
    void Escaped(std::string_view text);

    std::string out_;
    // Emphases in the order they were opened; they close in reverse.
    std::vector<Emphasis> open_;
    const std::string* link_ = nullptr;
    // Blanks are held back until the next visible text, so that they never
    // stand just inside an emphasis delimiter, where it would not count.
    std::string blanks_;
    std::size_t line_breaks_ = 0;
    bool line_start_ = true;
    bool visible_ = false;
};

std::string MarkdownRenderer::Render(const Document& document) {
    const std::vector<int> numbers = ListNumbers(document.blocks);
    ListKind previous = ListKind::kNone;
    bool first = true;
    for (std::size_t i = 0; i < document.blocks.size(); ++i) {
        if (const auto* table = std::get_if<Table>(&document.blocks[i])) {
            out_ += first ? "" : "\n\n";
            RenderTable(*table);
            previous = ListKind::kNone;
            first = false;
            continue;
        }
        const Paragraph& stored = std::get<Paragraph>(document.blocks[i]);
        if (IsHiddenParagraph(stored)) {
            continue;
        }
        const Paragraph paragraph = VisibleParagraph(stored);
        const ListKind list = paragraph.format.list;
        if (list == ListKind::kNone && IsBlankParagraph(paragraph)) {
            previous = ListKind::kNone;
            continue;
        }
        if (!first) {
            // Items of one list stay together; anything else is its own block.
            out_ += list != ListKind::kNone && list == previous ? "\n" : "\n\n";
        }
        RenderParagraph(paragraph, ListMarker(list, numbers[i]));
        previous = list;
        first = false;
    }
    if (!first) {
        out_ += '\n';
    }
    return std::move(out_);
}

// A pipe table whose first row is the header, as the table extension wants
// one. The header is as wide as the widest row, since cells beyond it would
// be dropped; shorter rows are left short, which the extension fills up (and
// filling them here could make the output far larger than the body).
void MarkdownRenderer::RenderTable(const Table& table) {
    std::size_t columns = 0;
    for (const Row& row : table.rows) {
        columns = std::max(columns, row.cells.size());
    }
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        if (r > 0) {
            out_ += '\n';
        }
        RenderRow(table.rows[r], r == 0 ? columns : table.rows[r].cells.size());
        if (r == 0) {
            out_ += '\n';
            for (std::size_t c = 0; c < columns; ++c) {
                out_ += "| --- ";
            }
            out_ += '|';
        }
    }
}

void MarkdownRenderer::RenderRow(const Row& row, std::size_t columns) {
    for (std::size_t c = 0; c < columns; ++c) {
        out_ += "| ";
        if (c < row.cells.size()) {
            RenderParagraph(CellLine(row.cells[c]), "");
        }
        out_ += ' ';
    }
    out_ += '|';
}

void MarkdownRenderer::RenderParagraph(const Paragraph& paragraph, const std::string& marker) {
    out_ += marker;
    line_start_ = true;
    visible_ = false;
    const auto spans = EmphasisSpans(paragraph.runs);
    for (std::size_t i = 0; i < paragraph.runs.size(); ++i) {
        const Run& run = paragraph.runs[i];
        const std::string* link = run.link && IsSafeLinkTarget(*run.link) ? &*run.link : nullptr;
        const unsigned emphasis = EmphasisOf(run.format);
        std::string_view text = run.text;
        for (std::size_t end = text.find('\n'); end != text.npos; end = text.find('\n')) {
            Piece(text.substr(0, end), emphasis, spans[i], link);
            ++line_breaks_;
            text.remove_prefix(end + 1);
        }
        Piece(text, emphasis, spans[i], link);
    }
    CloseAll();
    blanks_.clear();
    line_breaks_ = 0;
}

void MarkdownRenderer::Piece(std::string_view text, unsigned emphasis,
                             const std::array<std::size_t, 3>& spans, const std::string* link) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsBlank(text[begin])) {
        ++begin;
    }
    while (end > begin && IsBlank(text[end - 1])) {
        --end;
    }
    if (begin == end) {
        blanks_ += text;
        return;
    }
    if (line_breaks_ > 0) {
        // A hard break needs text on both sides.
        CloseAll();
        blanks_.clear();
        for (; line_breaks_ > 0; --line_breaks_) {
            out_ += visible_ ? "\\\n" : "";
        }
        line_start_ = true;
    }
    const bool same_link = link == nullptr ? link_ == nullptr : link_ != nullptr && *link == *link_;
    if (!same_link) {
        CloseAll();
    }
    CloseEmphasis(emphasis);
    blanks_ += text.substr(0, begin);
    FlushBlanks();
    if (link != nullptr && link_ == nullptr) {
        out_ += '[';
        link_ = link;
    }
    unsigned open = 0;
    for (const Emphasis& e : open_) {
        open |= e.flag;
    }
    std::vector<std::size_t> opening;
    for (std::size_t e = 0; e < 3; ++e) {
        if ((emphasis & kEmphases[e].flag) != 0 && (open & kEmphases[e].flag) == 0) {
            opening.push_back(e);
        }
    }
    std::stable_sort(opening.begin(), opening.end(),
                     [&](std::size_t a, std::size_t b) { return spans[a] > spans[b]; });
    for (const std::size_t e : opening) {
        out_ += kEmphases[e].delimiter;
        open_.push_back(kEmphases[e]);
    }
    Escaped(text.substr(begin, end - begin));
    visible_ = true;
    blanks_ = text.substr(end);
}

// Closing an emphasis also closes those opened after it; they reopen when the
// next text is written.
void MarkdownRenderer::CloseEmphasis(unsigned keep) {
    std::size_t first_closed = 0;
    while (first_closed < open_.size() && (open_[first_closed].flag & keep) != 0) {
        ++first_closed;
    }
    while (open_.size() > first_closed) {
        out_ += open_.back().delimiter;
        open_.pop_back();
    }
}

void MarkdownRenderer::CloseAll() {
    CloseEmphasis(0);
    if (link_ != nullptr) {
        out_ += "](" + LinkDestination(*link_) + ")";
        link_ = nullptr;
    }
}

// Blanks at the start of a line would make an indented code block.
void MarkdownRenderer::FlushBlanks() {
    for (const char c : blanks_) {
        if (line_start_) {
            out_ += c == '\t' ? "&#9;" : "&#32;";
            line_start_ = false;
        } else {
            out_ += c;
        }
    }
    blanks_.clear();
}

void MarkdownRenderer::Escaped(std::string_view text) {
    constexpr std::string_view kAlwaysEscaped = "\\`*_[]<>~|&";
    std::size_t escape_at = text.npos;
    if (line_start_) {
        // At the start of a line these would begin a heading, a list item or
        // a rule.
        if (text.front() == '#' || text.front() == '+' || text.front() == '-' ||
            text.front() == '=') {
            escape_at = 0;
        }
        std::size_t digits = 0;
        while (digits < text.size() && IsDigit(text[digits])) {
            ++digits;
        }
        if (digits > 0 && digits < text.size() && (text[digits] == '.' || text[digits] == ')')) {
            escape_at = digits;
        }
        line_start_ = false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i == escape_at || kAlwaysEscaped.find(text[i]) != kAlwaysEscaped.npos) {
            out_ += '\\';
        }
        out_ += text[i];
    }
}

}  // namespace

std::string RenderMarkdown(const Document& document) {
    return MarkdownRenderer().Render(document);
}

}  // namespace qm::richtext
