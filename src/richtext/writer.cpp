/*
 * Turns a document into RTF in two passes. The constructor walks the blocks to gather fonts and
 * colours, because text refers to both by index and their tables stand before it. Write then puts
 * out the header and walks the blocks again, with WriteBlocks, WriteTable and WriteCell calling
 * one another for nested tables. Formatting is written as differences from what written_ and
 * paragraph_state_ say is in force, so a formatting word added without updating them makes later
 * output wrong. RtfBuilder underneath handles escapes and the blanks after control words.
 */
#include "richtext/writer.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

#include "richtext/border_style.h"
#include "richtext/cp1252.h"
#include "richtext/link_target.h"
#include "richtext/utf8.h"

namespace qm::richtext {
namespace {

// Bullets are written as byte b7 in this font, so it must be in the font table whenever a list
// uses them; the constructor sees to that.
constexpr std::string_view kBulletFont = "Symbol";
constexpr int kEnglishUs = 1033;
constexpr int kSymbolCharset = 2;

// Appends RTF and puts the blank that ends a control word only where text
// follows it.
class RtfBuilder {
public:
    // Leaves the word open without a blank, since a backslash or brace that may follow ends it
    // anyway.
    void Word(std::string_view name) {
        out_ += '\\';
        out_ += name;
        after_word_ = true;
    }

    // The digits join the name directly, so Word("fs", 24) gives \fs24, and the word still counts
    // as open.
    void Word(std::string_view name, int parameter) {
        Word(name);
        out_ += std::to_string(parameter);
    }

    // Closes an open word without a blank, so right after Word the markup must start with
    // something that cannot extend the word, such as a backslash, brace, semicolon or line end. A
    // letter or digit there would be read as part of the word.
    void Raw(std::string_view rtf) {
        out_ += rtf;
        after_word_ = false;
    }

    void LineBreak() { Raw("\r\n"); }

    // `extra` lists further ASCII characters to write as escapes.
    void Text(std::string_view utf8, std::string_view extra = {}) {
        for (std::size_t pos = 0; pos < utf8.size();) {
            // A malformed byte becomes U+FFFD and moves pos by one, so the loop goes on to the end
            // of the text.
            Character(NextUtf8(utf8, pos).value_or(kReplacementCharacter), extra);
        }
    }

    std::string Take() { return std::move(out_); }

private:
    void Character(char32_t code_point, std::string_view extra) {
        if (code_point == U'\t') {
            Word("tab");
        } else if (code_point == U'\n') {
            Word("line");
        } else if (code_point == U'\\' || code_point == U'{' || code_point == U'}') {
            // The backslash ends any open word, so the escaped character needs no blank before it.
            Raw("\\");
            out_ += static_cast<char>(code_point);
        } else if (const auto byte = CodePointToCp1252(code_point)) {
            // Bytes outside plain ASCII are escaped, which keeps the output 7-bit for text; the
            // header's \ansicpg1252 tells the reader how to decode them.
            if (*byte < 0x20 || *byte >= 0x80 ||
                extra.find(static_cast<char>(*byte)) != extra.npos) {
                Byte(*byte);
            } else {
                // The reader swallows one blank after a control word. "x" after \b must be written
                // as "\b x", and text that itself starts with a blank needs a second one to keep
                // its own.
                if (after_word_) {
                    out_ += ' ';
                }
                Raw(std::string_view(reinterpret_cast<const char*>(&*byte), 1));
            }
        } else {
            Unicode(code_point);
        }
    }

    // Both hex digits are always written, as the reader takes exactly two: 0xE9 gives \'e9.
    void Byte(unsigned char byte) {
        constexpr char kHex[] = "0123456789abcdef";
        Raw("\\'");
        out_ += kHex[byte >> 4];
        out_ += kHex[byte & 0x0F];
    }

    // \u takes a signed 16-bit value; characters beyond the first plane go
    // as a surrogate pair. The fallback for readers without Unicode is '?'.
    void Unicode(char32_t code_point) {
        if (code_point >= 0x10000) {
            Unicode(0xD800 + ((code_point - 0x10000) >> 10));
            Unicode(0xDC00 + ((code_point - 0x10000) & 0x3FF));
            return;
        }
        // Values from 0x8000 up wrap to negative: 0xD83D is 55357, less 65536 gives -10179.
        Word("u", code_point < 0x8000 ? static_cast<int>(code_point)
                                      : static_cast<int>(code_point) - 0x10000);
        Raw("?");
    }

    std::string out_;
    bool after_word_ = false;
};

// What the reader of the output believes the character format to be at the
// current point; a font or size not yet written is unknown.
struct WrittenFormat {
    CharacterFormat format;
    bool font_known = false;
    bool size_known = false;
};

// A link with an empty target counts as no link, so its text is written without a field.
bool HasLink(const Run& run) {
    return run.link && !run.link->empty();
}

// What `\pard` and the words after it set: the model's format and how deep
// in tables the paragraph stands.
struct ParagraphState {
    ParagraphFormat format;
    int depth = 0;

    friend bool operator==(const ParagraphState&, const ParagraphState&) = default;
};

class Writer {
public:
    explicit Writer(const Document& document);

    std::string Write();

private:
    void Collect(const std::vector<Block>& blocks);
    void Collect(const Paragraph& paragraph);
    void Header();
    void WriteBlocks(const std::vector<Block>& blocks, int depth, std::string_view last_end);
    void WriteParagraph(const Paragraph& paragraph, int number, int depth, std::string_view end);
    void WriteParagraphFormat(const ParagraphFormat& format);
    void WriteTable(const Table& table, int depth);
    void WriteCell(const Cell& cell, int depth);
    void WriteRowDefinition(const Row& row);
    void WriteBorder(std::string_view side, const Border& border);
    void ListMarker(ListKind list, int number);
    void Format(const CharacterFormat& target);
    void Toggle(bool from, bool to, std::string_view on, std::string_view off);
    void AddColour(const std::optional<Colour>& colour);
    void OpenLink(const std::string& target);
    void CloseLink();
    int FontIndex(std::string_view name) const;
    int ColourIndex(const std::optional<Colour>& colour) const;

    // Held by reference, and open_link_ points into it, so the document must outlive the writer
    // and stay unchanged meanwhile.
    const Document& document_;
    RtfBuilder out_;
    // A font's position here is its number in \f and in the font table, so the order must not
    // change once writing starts.
    std::vector<std::string> fonts_;
    std::vector<Colour> colours_;
    // Text in the default font can only be expressed when no \deff names
    // another one.
    bool uses_default_font_ = false;
    bool uses_bullets_ = false;
    WrittenFormat written_;
    // The format in force before the open field, to which the reader returns when the field's
    // group closes.
    WrittenFormat before_link_;
    const std::string* open_link_ = nullptr;
    // Empty when the next paragraph must restate its format in full, as at the start and at each
    // table row.
    std::optional<ParagraphState> paragraph_state_;
};

Writer::Writer(const Document& document) : document_(document) {
    Collect(document.blocks);
    // Added after the document's own fonts, and only if no run already uses it, so the table has
    // no duplicate.
    if (uses_bullets_ && std::find(fonts_.begin(), fonts_.end(), kBulletFont) == fonts_.end()) {
        fonts_.emplace_back(kBulletFont);
    }
    // Without \deff the reader's default font is none at all.
    written_.font_known = uses_default_font_;
}

void Writer::Collect(const std::vector<Block>& blocks) {
    for (const Block& block : blocks) {
        if (const auto* paragraph = std::get_if<Paragraph>(&block)) {
            Collect(*paragraph);
            continue;
        }
        for (const Row& row : std::get<Table>(block).rows) {
            for (const Cell& cell : row.cells) {
                // Border colours go into the same table as text colours, since \brdrcf and \cf use
                // the same numbering.
                const CellBorders& borders = cell.format.borders;
                for (const Border* border :
                     {&borders.left, &borders.top, &borders.right, &borders.bottom}) {
                    AddColour(border->colour);
                }
                Collect(cell.blocks);
            }
        }
    }
}

void Writer::Collect(const Paragraph& paragraph) {
    uses_bullets_ = uses_bullets_ || paragraph.format.list == ListKind::kBullet;
    for (const auto& run : paragraph.runs) {
        const auto& format = run.format;
        // The default font gets no table entry; text in it is reached through \plain instead.
        if (format.font.empty()) {
            uses_default_font_ = true;
        } else if (std::find(fonts_.begin(), fonts_.end(), format.font) == fonts_.end()) {
            fonts_.push_back(format.font);
        }
        AddColour(format.colour);
    }
}

void Writer::AddColour(const std::optional<Colour>& colour) {
    if (colour && std::find(colours_.begin(), colours_.end(), *colour) == colours_.end()) {
        colours_.push_back(*colour);
    }
}

// Meant to be called once per writer: the output is moved out at the end and the format state is
// not reset.
std::string Writer::Write() {
    Header();
    WriteBlocks(document_.blocks, 0, "par");
    out_.Raw("}");
    out_.LineBreak();
    return out_.Take();
}

void Writer::Header() {
    out_.Raw("{\\rtf1\\ansi\\ansicpg1252");
    // With every run in a named font, the first table entry can serve as the default without
    // changing how any run looks.
    if (!uses_default_font_) {
        out_.Word("deff", 0);
    }
    out_.Word("deflang", kEnglishUs);
    out_.Raw("{\\fonttbl");
    for (std::size_t i = 0; i < fonts_.size(); ++i) {
        out_.Raw("{");
        out_.Word("f", static_cast<int>(i));
        out_.Word("fnil");
        out_.Word("fcharset", fonts_[i] == kBulletFont ? kSymbolCharset : 0);
        // A font name ends at the first plain semicolon.
        out_.Text(fonts_[i], ";");
        out_.Raw(";}");
    }
    out_.Raw("}");
    out_.LineBreak();
    if (!colours_.empty()) {
        // The empty entry before the first colour is number 0, the automatic colour, so the
        // document's colours start at 1.
        out_.Raw("{\\colortbl ;");
        for (const Colour& colour : colours_) {
            out_.Word("red", colour.red);
            out_.Word("green", colour.green);
            out_.Word("blue", colour.blue);
            out_.Raw(";");
        }
        out_.Raw("}");
        out_.LineBreak();
    }
    out_.Word("viewkind", 4);
    out_.Word("uc", 1);
}

// `last_end` is the mark that ends the last paragraph: `\par`, or the cell
// mark when the blocks are a cell's.
void Writer::WriteBlocks(const std::vector<Block>& blocks, int depth, std::string_view last_end) {
    const std::vector<int> numbers = ListNumbers(blocks);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        if (const auto* paragraph = std::get_if<Paragraph>(&blocks[i])) {
            WriteParagraph(*paragraph, numbers[i], depth,
                           i + 1 == blocks.size() ? last_end : "par");
        } else {
            // A table needs no closing mark here: the next paragraph has another depth, so its
            // state differs and it starts with \pard.
            WriteTable(std::get<Table>(blocks[i]), depth + 1);
        }
    }
}

void Writer::WriteParagraph(const Paragraph& paragraph, int number, int depth,
                            std::string_view end) {
    const ParagraphState state{paragraph.format, depth};
    // An empty state is unequal to any paragraph's, so the first paragraph gets its \pard. Later
    // ones with the same format and depth inherit it and write none of these words.
    const bool changed = paragraph_state_ != state;
    if (changed) {
        out_.Word("pard");
    }
    // Written for each list paragraph even when the format is unchanged, because the drawn number
    // differs from one to the next.
    ListMarker(paragraph.format.list, number);
    if (changed) {
        if (depth > 0) {
            out_.Word("intbl");
        }
        // \intbl alone means depth 1, so only deeper paragraphs state their depth.
        if (depth > 1) {
            out_.Word("itap", depth);
        }
        WriteParagraphFormat(paragraph.format);
        paragraph_state_ = state;
    }
    for (const Run& run : paragraph.runs) {
        const std::string* link = HasLink(run) ? &*run.link : nullptr;
        // Neighbouring runs with equal targets share one field, so a link with a bold word in the
        // middle stays one link. Targets are compared by text, not by address.
        const bool same_link =
            link == nullptr ? open_link_ == nullptr : open_link_ != nullptr && *link == *open_link_;
        if (!same_link) {
            CloseLink();
            if (link != nullptr) {
                OpenLink(*link);
            }
        }
        Format(run.format);
        out_.Text(run.text);
    }
    // A field left open would swallow the paragraph or cell mark, so a link that goes on in the
    // next paragraph gets a new field there.
    CloseLink();
    out_.Word(end);
    if (end == "par") {
        out_.LineBreak();
    }
}

// The control's table markup: each row restates its definition before its
// cells, and its first paragraph restates its format. A nested table's rows
// put their definition after the cells, with empty fallback text for readers
// that know no nested tables.
void Writer::WriteTable(const Table& table, int depth) {
    for (const Row& row : table.rows) {
        if (depth == 1) {
            WriteRowDefinition(row);
        }
        // Even a row whose first paragraph matches the one before must write \pard and \intbl
        // again.
        paragraph_state_.reset();
        for (const Cell& cell : row.cells) {
            WriteCell(cell, depth);
        }
        if (depth == 1) {
            out_.Word("row");
        } else {
            // The \* lets readers that do not know this destination skip the group, definition
            // included.
            out_.Raw("{\\*\\nesttableprops");
            WriteRowDefinition(row);
            out_.Word("nestrow");
            out_.Raw("}{\\nonesttables\\par}");
        }
        out_.LineBreak();
    }
}

// A cell's last paragraph ends with the cell mark; one that would end with a
// nested table gets an empty paragraph to carry it.
void Writer::WriteCell(const Cell& cell, int depth) {
    const std::string_view end = depth == 1 ? "cell" : "nestcell";
    const bool ends_with_paragraph =
        !cell.blocks.empty() && std::holds_alternative<Paragraph>(cell.blocks.back());
    // When the last block is a table, WriteBlocks has no last paragraph to mark, and the cell mark
    // comes from the empty paragraph below. An empty cell takes the same way.
    WriteBlocks(cell.blocks, depth, ends_with_paragraph ? end : "par");
    if (!ends_with_paragraph) {
        WriteParagraph(Paragraph{}, 0, depth, end);
    }
}

void Writer::WriteRowDefinition(const Row& row) {
    out_.Word("trowd");
    out_.Word("trgaph", row.format.gap);
    out_.Word("trleft", row.format.left);
    // The properties of a cell must come before its \cellx, which closes it; whatever followed
    // would belong to the next cell.
    for (const Cell& cell : row.cells) {
        const CellFormat& format = cell.format;
        WriteBorder("clbrdrl", format.borders.left);
        WriteBorder("clbrdrt", format.borders.top);
        WriteBorder("clbrdrr", format.borders.right);
        WriteBorder("clbrdrb", format.borders.bottom);
        const std::pair<Merge, std::pair<std::string_view, std::string_view>> merges[] = {
            {format.horizontal_merge, {"clmgf", "clmrg"}},
            {format.vertical_merge, {"clvmgf", "clvmrg"}},
        };
        for (const auto& [merge, words] : merges) {
            if (merge != Merge::kNone) {
                out_.Word(merge == Merge::kFirst ? words.first : words.second);
            }
        }
        out_.Word("cellx", format.right_boundary);
    }
}

void Writer::WriteBorder(std::string_view side, const Border& border) {
    // A default border is left out altogether, side word included; leaving out the side word alone
    // would hand the words below to another border.
    if (border == Border{}) {
        return;
    }
    out_.Word(side);
    if (border.width != 0) {
        out_.Word("brdrw", border.width);
    }
    if (border.style != BorderStyle::kNone) {
        out_.Word(BorderStyleWord(border.style));
    }
    if (border.colour) {
        out_.Word("brdrcf", ColourIndex(border.colour));
    }
}

// The rich-edit control's list markup: the marker as drawn for readers that
// know no lists, then the list description itself.
void Writer::ListMarker(ListKind list, int number) {
    if (list == ListKind::kNone) {
        return;
    }
    // The group keeps the marker's font from reaching the text after it, so written_ needs no
    // update here.
    out_.Raw("{");
    out_.Word("pntext");
    if (list == ListKind::kBullet) {
        out_.Word("f", FontIndex(kBulletFont));
        out_.Raw("\\'b7");
    } else {
        out_.Text(std::to_string(number) + ".");
    }
    out_.Word("tab");
    out_.Raw("}");
}

// Relies on the \pard just written: zero lengths, left alignment and missing tab stops are its
// defaults and are left out. Called without it, values of the paragraph before would carry over.
void Writer::WriteParagraphFormat(const ParagraphFormat& format) {
    if (format.list == ListKind::kBullet) {
        out_.Raw("{\\*\\pn\\pnlvlblt");
        out_.Word("pnf", FontIndex(kBulletFont));
        out_.Raw("\\pnindent0{\\pntxtb\\'b7}}");
    } else if (format.list == ListKind::kNumbered) {
        out_.Raw("{\\*\\pn\\pnlvlbody\\pnindent0\\pnstart1\\pndec{\\pntxta.}}");
    }
    const std::pair<const char*, int> lengths[] = {
        {"fi", format.first_line_indent}, {"li", format.left_indent}, {"ri", format.right_indent},
        {"sb", format.space_before},      {"sa", format.space_after},
    };
    for (const auto& [name, value] : lengths) {
        if (value != 0) {
            out_.Word(name, value);
        }
    }
    switch (format.alignment) {
        case Alignment::kCentre:
            out_.Word("qc");
            break;
        case Alignment::kRight:
            out_.Word("qr");
            break;
        case Alignment::kJustify:
            out_.Word("qj");
            break;
        case Alignment::kLeft:
            break;
    }
    for (const int stop : format.tab_stops) {
        out_.Word("tx", stop);
    }
}

// Moves the reader from the format in written_ to the target with as few words as possible. Going
// from bold to bold italic in the same font, size and colour writes just \i.
void Writer::Format(const CharacterFormat& target) {
    CharacterFormat& current = written_.format;
    // Only \plain returns to the default font.
    if (target.font.empty() && !(written_.font_known && current.font.empty())) {
        out_.Word("plain");
        // \plain also drops bold, colour and the rest, so the comparisons below must start from a
        // default format, or attributes the target still has would be lost. The size it leaves is
        // treated as unknown and is written again.
        current = {};
        written_.font_known = true;
        written_.size_known = false;
    }
    // This must follow the \plain step, which would undo a font written before it.
    if (!target.font.empty() && (!written_.font_known || current.font != target.font)) {
        out_.Word("f", FontIndex(target.font));
    }
    if (!written_.size_known || current.size != target.size) {
        out_.Word("fs", target.size);
    }
    if (current.colour != target.colour) {
        // A target without a colour gives \cf0, which returns to the automatic colour.
        out_.Word("cf", ColourIndex(target.colour));
    }
    Toggle(current.bold, target.bold, "b", "b0");
    Toggle(current.italic, target.italic, "i", "i0");
    Toggle(current.underline, target.underline, "ul", "ulnone");
    Toggle(current.strike, target.strike, "strike", "strike0");
    Toggle(current.hidden, target.hidden, "v", "v0");
    // From here on font and size are both known, as each was either written above or already
    // matched.
    written_ = {target, true, true};
}

void Writer::Toggle(bool from, bool to, std::string_view on, std::string_view off) {
    if (from != to) {
        out_.Word(to ? on : off);
    }
}

void Writer::OpenLink(const std::string& target) {
    out_.Raw("{\\field{\\*\\fldinst{");
    // Text escapes backslashes and braces in the instruction, which could otherwise end the group
    // early.
    out_.Text(FormatHyperlinkInstruction(target));
    out_.Raw("}}{\\fldrslt{");
    // Saved after the instruction but before any linked text; Format changes written_ while the
    // field is open.
    before_link_ = written_;
    open_link_ = &target;
}

// Formatting inside the field ends with its group.
void Writer::CloseLink() {
    if (open_link_ == nullptr) {
        return;
    }
    out_.Raw("}}}");
    // The reader drops the field's formatting at its closing brace. If written_ kept it, a bold
    // link followed by bold text would leave that text without its \b.
    written_ = before_link_;
    open_link_ = nullptr;
}

// A name not in the table would give one past the last entry, so callers may pass only names that
// Collect or the constructor has added.
int Writer::FontIndex(std::string_view name) const {
    return static_cast<int>(std::find(fonts_.begin(), fonts_.end(), name) - fonts_.begin());
}

// The same holds for colours: each one asked for must have gone through AddColour. The first
// gathered colour gives 1, since 0 stands for no colour.
int Writer::ColourIndex(const std::optional<Colour>& colour) const {
    if (!colour) {
        return 0;
    }
    return static_cast<int>(std::find(colours_.begin(), colours_.end(), *colour) -
                            colours_.begin()) +
           1;
}

}  // namespace

std::string WriteRtf(const Document& document) {
    return Writer(document).Write();
}

}  // namespace qm::richtext
