/*
 * Turns a body into a Document, taking anything that does not start as RTF as plain text. For RTF
 * a token loop drives a stack of group states: an opening brace copies the current state, a
 * closing one drops it, and formatting words change only the top. The destination of the top group
 * decides whether characters land in the open paragraph, a font name, a field instruction or
 * nowhere. Paragraph, cell and row marks hand the open paragraph to the table builder, which
 * yields the blocks at the end. Fonts, colours and link targets are looked up when a run starts,
 * so they must be read before the text that uses them.
 */
#include "richtext/reader.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "richtext/border_style.h"
#include "richtext/cp1252.h"
#include "richtext/lexer.h"
#include "richtext/link_target.h"
#include "richtext/row_definition.h"
#include "richtext/table_builder.h"
#include "richtext/utf8.h"

namespace qm::richtext {
namespace {

// Deeper groups are only counted, not stored, since each stored group is a full copy of its
// parent's state.
constexpr std::size_t kMaxGroupDepth = 256;
constexpr std::size_t kMaxTabStops = 32;
constexpr std::size_t kMaxFontNameLength = 31;
constexpr int kMaxFontSize = 3276;
// Room for the longest target with every character escaped.
constexpr std::size_t kMaxFieldInstruction = 2 * kMaxLinkTargetLength + 64;
// A table needs more than this in any real body (a cell mark and a row mark
// at least), so only input that opens nested tables by depth alone, without
// their marks, meets the cap.
constexpr std::size_t kInputBytesPerTable = 8;
// Each run of a link holds its own copy of the target, so a link may change
// its look only this often; further text keeps the last look.
constexpr std::size_t kMaxRunsPerLink = 64;

// Where the characters of a group go; nested groups inherit it. Under kSkip only braces are acted
// on, so nothing inside such a group can switch it back before the group closes.
enum class Destination {
    kBody,
    kSkip,
    kFontTable,
    kColourTable,
    // Inside a field group but outside its instruction and result.
    kField,
    kFieldInstruction,
    kNumbering,
};

// Words the model need not tell apart share a command, as \strike and \striked do. A new table
// command needs a case in both ControlWord and TableWord.
enum class Command {
    kFontTable,
    kColourTable,
    kField,
    kFieldInstruction,
    kFieldResult,
    kNumbering,
    kNestedTableProperties,
    kSkipDestination,
    kPlain,
    kBold,
    kItalic,
    kUnderline,
    kUnderlineNone,
    kStrike,
    kHidden,
    kFont,
    kFontSize,
    kColour,
    kDefaultFont,
    kParagraphDefault,
    kAlignLeft,
    kAlignCentre,
    kAlignRight,
    kJustify,
    kLeftIndent,
    kFirstLineIndent,
    kRightIndent,
    kSpaceBefore,
    kSpaceAfter,
    kTabStop,
    kListBullet,
    kListNumbered,
    kListNone,
    kRed,
    kGreen,
    kBlue,
    kUnicodeSkip,
    kUnicode,
    kParagraphEnd,
    kInTable,
    kNesting,
    kCellEnd,
    kNestedCellEnd,
    kRowEnd,
    kNestedRowEnd,
    kRowDefaults,
    kRowGap,
    kRowLeft,
    kCellBoundary,
    kCellBorderLeft,
    kCellBorderTop,
    kCellBorderRight,
    kCellBorderBottom,
    kOtherBorder,
    kBorderWidth,
    kBorderColour,
    kMergeFirst,
    kMergeContinued,
    kVerticalMergeFirst,
    kVerticalMergeContinued,
    kLineBreak,
    kTab,
    kCharacter,
};

struct WordAction {
    Command command;
    char32_t character = 0;
};

const std::unordered_map<std::string_view, WordAction>& Words() {
    using enum Command;
    static const std::unordered_map<std::string_view, WordAction> words = {
        {"fonttbl", {kFontTable}},
        {"colortbl", {kColourTable}},
        {"field", {kField}},
        {"fldinst", {kFieldInstruction}},
        {"fldrslt", {kFieldResult}},
        {"pn", {kNumbering}},
        {"nesttableprops", {kNestedTableProperties}},
        // Text for readers that know no nested tables, which this one does.
        {"nonesttables", {kSkipDestination}},
        // What the model does not hold; \pntext and \pntxta/b are the list
        // marker as drawn, which the list kind already says.
        {"pntext", {kSkipDestination}},
        {"pntxta", {kSkipDestination}},
        {"pntxtb", {kSkipDestination}},
        {"stylesheet", {kSkipDestination}},
        {"info", {kSkipDestination}},
        {"pict", {kSkipDestination}},
        {"object", {kSkipDestination}},
        {"header", {kSkipDestination}},
        {"headerl", {kSkipDestination}},
        {"headerr", {kSkipDestination}},
        {"headerf", {kSkipDestination}},
        {"footer", {kSkipDestination}},
        {"footerl", {kSkipDestination}},
        {"footerr", {kSkipDestination}},
        {"footerf", {kSkipDestination}},
        {"footnote", {kSkipDestination}},
        {"listtable", {kSkipDestination}},
        {"listoverridetable", {kSkipDestination}},
        {"revtbl", {kSkipDestination}},
        {"filetbl", {kSkipDestination}},
        {"plain", {kPlain}},
        {"b", {kBold}},
        {"i", {kItalic}},
        {"ul", {kUnderline}},
        {"uld", {kUnderline}},
        {"uldash", {kUnderline}},
        {"uldashd", {kUnderline}},
        {"uldashdd", {kUnderline}},
        {"uldb", {kUnderline}},
        {"ulth", {kUnderline}},
        {"ulw", {kUnderline}},
        {"ulwave", {kUnderline}},
        {"ulnone", {kUnderlineNone}},
        {"strike", {kStrike}},
        {"striked", {kStrike}},
        {"v", {kHidden}},
        {"f", {kFont}},
        {"fs", {kFontSize}},
        {"cf", {kColour}},
        {"deff", {kDefaultFont}},
        {"pard", {kParagraphDefault}},
        {"ql", {kAlignLeft}},
        {"qc", {kAlignCentre}},
        {"qr", {kAlignRight}},
        {"qj", {kJustify}},
        {"li", {kLeftIndent}},
        {"fi", {kFirstLineIndent}},
        {"ri", {kRightIndent}},
        {"sb", {kSpaceBefore}},
        {"sa", {kSpaceAfter}},
        {"tx", {kTabStop}},
        {"pnlvlblt", {kListBullet}},
        {"pnlvlbody", {kListNumbered}},
        {"pnlvl", {kListNumbered}},
        {"pnlvlcont", {kListNone}},
        {"red", {kRed}},
        {"green", {kGreen}},
        {"blue", {kBlue}},
        {"uc", {kUnicodeSkip}},
        {"u", {kUnicode}},
        {"par", {kParagraphEnd}},
        {"intbl", {kInTable}},
        {"itap", {kNesting}},
        {"cell", {kCellEnd}},
        {"nestcell", {kNestedCellEnd}},
        {"row", {kRowEnd}},
        {"nestrow", {kNestedRowEnd}},
        {"trowd", {kRowDefaults}},
        {"trgaph", {kRowGap}},
        {"trleft", {kRowLeft}},
        {"cellx", {kCellBoundary}},
        {"clbrdrl", {kCellBorderLeft}},
        {"clbrdrt", {kCellBorderTop}},
        {"clbrdrr", {kCellBorderRight}},
        {"clbrdrb", {kCellBorderBottom}},
        // Borders of paragraphs, rows and characters, which the model does
        // not hold; the style words after them are not a cell's.
        {"brdrt", {kOtherBorder}},
        {"brdrl", {kOtherBorder}},
        {"brdrb", {kOtherBorder}},
        {"brdrr", {kOtherBorder}},
        {"brdrbtw", {kOtherBorder}},
        {"brdrbar", {kOtherBorder}},
        {"box", {kOtherBorder}},
        {"trbrdrt", {kOtherBorder}},
        {"trbrdrl", {kOtherBorder}},
        {"trbrdrb", {kOtherBorder}},
        {"trbrdrr", {kOtherBorder}},
        {"trbrdrh", {kOtherBorder}},
        {"trbrdrv", {kOtherBorder}},
        {"chbrdr", {kOtherBorder}},
        {"brdrw", {kBorderWidth}},
        {"brdrcf", {kBorderColour}},
        {"clmgf", {kMergeFirst}},
        {"clmrg", {kMergeContinued}},
        {"clvmgf", {kVerticalMergeFirst}},
        {"clvmrg", {kVerticalMergeContinued}},
        {"line", {kLineBreak}},
        {"tab", {kTab}},
        {"emdash", {kCharacter, U'\u2014'}},
        {"endash", {kCharacter, U'\u2013'}},
        {"emspace", {kCharacter, U'\u2003'}},
        {"enspace", {kCharacter, U'\u2002'}},
        {"bullet", {kCharacter, U'\u2022'}},
        {"lquote", {kCharacter, U'\u2018'}},
        {"rquote", {kCharacter, U'\u2019'}},
        {"ldblquote", {kCharacter, U'\u201C'}},
        {"rdblquote", {kCharacter, U'\u201D'}},
    };
    return words;
}

// ControlWord asks this before it looks at a preceding \*, so a destination known here is read
// even when marked as ignorable. A command listed here without its own case in SetDestination is
// skipped.
bool IsDestination(Command command) {
    using enum Command;
    return command == kFontTable || command == kColourTable || command == kField ||
           command == kFieldInstruction || command == kFieldResult || command == kNumbering ||
           command == kNestedTableProperties || command == kSkipDestination;
}

// Character formatting as the control words set it; names and colours are
// looked up only when text starts a new run.
struct CharacterState {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    bool hidden = false;
    // Negative: the document's default font.
    int font = -1;
    int size = kDefaultFontSize;
    int colour = 0;

    friend bool operator==(const CharacterState&, const CharacterState&) = default;
};

// Which open field's target the text links to; serial 0 is no link. Serials
// are never reused, so equal references mean the same target.
struct LinkReference {
    std::size_t field = 0;
    std::uint64_t serial = 0;

    friend bool operator==(const LinkReference&, const LinkReference&) = default;
};

// Everything a brace saves and restores. GroupStart copies it and GroupEnd throws it away, so
// formatting set inside a group ends with the group; the list kind of a numbering group is the one
// thing handed outwards.
struct GroupState {
    Destination destination = Destination::kBody;
    CharacterState character;
    ParagraphFormat paragraph;
    // `\intbl` and `\itapN`: whether and how deep the paragraph is in tables.
    bool in_table = false;
    std::int32_t nesting = 0;
    // Inside `\nesttableprops`, row words define the rows of a nested table.
    bool nested_properties = false;
    int unicode_skip = 1;
    LinkReference link;
    // Set by `\*`: an unknown destination that follows is skipped.
    bool ignorable = false;
};

// One entry of the stack of open fields: it gathers the instruction, then holds the target, until
// the group at its depth closes.
struct Field {
    // Group depth of the group that holds the field.
    std::size_t depth = 0;
    std::string instruction;
    // Parsed when the result starts; the instruction is final from then on,
    // so it is parsed once however the groups are laid out.
    bool resolved = false;
    std::optional<std::string> target;
    // 0 until the result starts, so a reference to an earlier field in the same slot cannot match
    // it.
    std::uint64_t serial = 0;
};

// A toggle word with no number switches on: \b and \b1 give true, \b0 gives false.
bool IsOn(std::optional<std::int32_t> parameter) {
    return !parameter || *parameter != 0;
}

// Holds the whole state of one pass over one input, so an instance serves a single Read. Group()
// needs a non-empty stack, which holds from the first opening brace on, as the outermost group is
// never popped.
class Reader {
public:
    // The second argument caps the number of tables by input size: 8000 bytes allow 8000 / 8 + 1 =
    // 1001, and the + 1 leaves room for one in the shortest input.
    explicit Reader(std::string_view input)
        : lexer_(input), tables_(kMaxTableDepth, input.size() / kInputBytesPerTable + 1) {}

    Document Read();

private:
    GroupState& Group() { return groups_.back(); }
    const GroupState& Group() const { return groups_.back(); }

    void GroupStart();
    void GroupEnd();
    void ControlWord(std::string_view name, std::optional<std::int32_t> parameter);
    void TableWord(Command command, std::int32_t value);
    void ControlSymbol(char symbol);
    void SetDestination(Command command);
    void Text(std::string_view bytes);
    void UnicodeCharacter(std::int32_t value);
    bool SkipFallback();
    void PutText(char32_t code_point);
    void Put(char32_t code_point);
    void PutBody(char32_t code_point);
    void StartRun();
    void FlushSurrogate();
    void EndParagraph();
    Paragraph TakeParagraph();
    int TableDepth() const;
    int NestedTableDepth() const;
    RowDefinition& Definition();
    void Finish();
    CharacterFormat Resolve(const CharacterState& state) const;
    std::optional<Colour> ColourAt(std::int32_t index) const;
    const std::optional<std::string>& Target(const LinkReference& link) const;

    Lexer lexer_;
    std::vector<GroupState> groups_;
    // Groups opened beyond kMaxGroupDepth; their content is dropped.
    std::size_t overflow_depth_ = 0;
    bool finished_ = false;

    // font_name_ points into this map and relies on std::map elements staying put when others are
    // inserted; a container that moves its elements would leave the pointer dangling.
    std::map<int, std::string> fonts_;
    int default_font_ = -1;
    std::string* font_name_ = nullptr;
    std::size_t font_name_length_ = 0;

    std::vector<std::optional<Colour>> colours_;
    Colour pending_colour_;
    // Tells a black entry, \red0\green0\blue0, from one with no components at all, which stands
    // for the automatic colour.
    bool pending_colour_set_ = false;

    // Open fields, outermost first. Link references hold an index into it plus a serial, as a slot
    // can be taken over by another field.
    std::vector<Field> fields_;
    std::uint64_t next_serial_ = 1;

    // Fallback characters still to skip after `\u`.
    std::int64_t skip_ = 0;
    char32_t pending_high_surrogate_ = 0;

    TableBuilder tables_;
    Paragraph paragraph_;
    // The state that produced the last run of paragraph_, so that text in
    // an unchanged state is appended without looking anything up.
    std::optional<std::pair<CharacterState, LinkReference>> run_state_;
    std::size_t runs_in_link_ = 0;
};

Document Reader::Read() {
    for (Token token = lexer_.Next(); token.kind != TokenKind::kEnd && !finished_;
         token = lexer_.Next()) {
        // Braces are handled before the skip test, since groups inside skipped or too deep content
        // must still be counted to find where it ends.
        if (token.kind == TokenKind::kGroupStart) {
            GroupStart();
        } else if (token.kind == TokenKind::kGroupEnd) {
            GroupEnd();
        } else if (overflow_depth_ > 0 || Group().destination == Destination::kSkip) {
            continue;
        } else if (token.kind == TokenKind::kText) {
            // Text counts its own fallback bytes one by one, because a text token can hold both
            // fallback and real text: with one character to skip, ?abc still puts abc. The tokens
            // below count as one each and are tested whole.
            Text(token.text);
        } else if (SkipFallback()) {
            continue;
        } else if (token.kind == TokenKind::kControlWord) {
            ControlWord(token.text, token.parameter);
        } else if (token.kind == TokenKind::kControlSymbol) {
            ControlSymbol(token.symbol);
        } else if (token.kind == TokenKind::kByte) {
            PutText(Cp1252ToCodePoint(static_cast<unsigned char>(token.symbol)));
        }
    }
    // Input that ends with groups still open is closed here, so a cut-off body keeps its last
    // paragraph.
    if (!finished_ && !groups_.empty()) {
        Finish();
    }
    return Document{tables_.Finish()};
}

void Reader::GroupStart() {
    skip_ = 0;
    if (overflow_depth_ > 0 || groups_.size() >= kMaxGroupDepth) {
        ++overflow_depth_;
        return;
    }
    // Flushed before the push so that the replacement character takes the destination and
    // formatting of the group the surrogate stood in.
    FlushSurrogate();
    if (groups_.empty()) {
        groups_.emplace_back();
        return;
    }
    // The child starts as a copy of its parent, except that a \* applies only in the group where
    // it stands. push_back copes with an argument taken from the vector itself.
    groups_.push_back(Group());
    Group().ignorable = false;
}

void Reader::GroupEnd() {
    skip_ = 0;
    if (overflow_depth_ > 0) {
        --overflow_depth_;
        return;
    }
    FlushSurrogate();
    // The outermost group is finished but not popped, since Finish still reads its paragraph
    // format and table depth.
    if (groups_.size() == 1) {
        Finish();
        return;
    }
    const GroupState closed = std::move(groups_.back());
    groups_.pop_back();
    switch (closed.destination) {
        case Destination::kNumbering:
            // The list kind is a paragraph property of the enclosing text.
            Group().paragraph.list = closed.paragraph.list;
            break;
        case Destination::kFontTable:
            font_name_ = nullptr;
            break;
        default:
            break;
    }
    // Depths are stack sizes: a field opened with 3 groups on the stack goes when 2 are left.
    // Groups that link to it are at least as deep, so they are gone by now too.
    while (!fields_.empty() && fields_.back().depth > groups_.size()) {
        fields_.pop_back();
    }
}

// Text that a `\uN` stands in for is skipped: bytes, escapes and control
// words count as one character each.
bool Reader::SkipFallback() {
    if (skip_ <= 0) {
        return false;
    }
    --skip_;
    return true;
}

void Reader::ControlWord(std::string_view name, std::optional<std::int32_t> parameter) {
    GroupState& group = Group();
    const bool ignorable = group.ignorable;
    group.ignorable = false;
    const auto found = Words().find(name);
    if (found == Words().end()) {
        // Border style words are looked up only after Words() has failed, and a \* before one
        // skips the group as for other unknown words. An unknown word without \* is ignored and
        // its group read on.
        if (ignorable) {
            group.destination = Destination::kSkip;
        } else if (const auto style = BorderStyleFromWord(name)) {
            Definition().SetBorderStyle(*style);
        }
        return;
    }
    const WordAction action = found->second;
    if (IsDestination(action.command)) {
        SetDestination(action.command);
        return;
    }
    if (ignorable) {
        group.destination = Destination::kSkip;
        return;
    }
    const std::int32_t value = parameter.value_or(0);
    CharacterState& character = group.character;
    ParagraphFormat& paragraph = group.paragraph;
    switch (action.command) {
        case Command::kPlain:
            // Resets character formatting only; the link is held apart in the group, so \plain
            // inside a field result does not break it.
            character = {};
            break;
        case Command::kBold:
            character.bold = IsOn(parameter);
            break;
        case Command::kItalic:
            character.italic = IsOn(parameter);
            break;
        case Command::kUnderline:
            character.underline = IsOn(parameter);
            break;
        case Command::kUnderlineNone:
            character.underline = false;
            break;
        case Command::kStrike:
            character.strike = IsOn(parameter);
            break;
        case Command::kHidden:
            character.hidden = IsOn(parameter);
            break;
        case Command::kFont:
            if (group.destination == Destination::kFontTable) {
                // Inside the font table \f names the entry to fill and leaves the current font
                // alone. It creates the entry or reopens an existing one, so a number defined
                // twice keeps the later name.
                font_name_ = &fonts_[value];
                font_name_->clear();
                font_name_length_ = 0;
            } else {
                character.font = value;
            }
            break;
        case Command::kFontSize:
            if (value > 0) {
                character.size = std::min(value, kMaxFontSize);
            }
            break;
        case Command::kColour:
            character.colour = std::max(value, 0);
            break;
        case Command::kDefaultFont:
            default_font_ = value;
            break;
        case Command::kParagraphDefault:
            paragraph = {};
            // Table membership is a paragraph property in RTF, so \pard leaves the table and the
            // following paragraph needs \intbl again.
            group.in_table = false;
            group.nesting = 0;
            break;
        case Command::kAlignLeft:
            paragraph.alignment = Alignment::kLeft;
            break;
        case Command::kAlignCentre:
            paragraph.alignment = Alignment::kCentre;
            break;
        case Command::kAlignRight:
            paragraph.alignment = Alignment::kRight;
            break;
        case Command::kJustify:
            paragraph.alignment = Alignment::kJustify;
            break;
        case Command::kLeftIndent:
            paragraph.left_indent = value;
            break;
        case Command::kFirstLineIndent:
            paragraph.first_line_indent = value;
            break;
        case Command::kRightIndent:
            paragraph.right_indent = value;
            break;
        case Command::kSpaceBefore:
            paragraph.space_before = value;
            break;
        case Command::kSpaceAfter:
            paragraph.space_after = value;
            break;
        case Command::kTabStop:
            if (paragraph.tab_stops.size() < kMaxTabStops) {
                paragraph.tab_stops.push_back(value);
            }
            break;
        case Command::kListBullet:
            paragraph.list = ListKind::kBullet;
            break;
        case Command::kListNumbered:
            paragraph.list = ListKind::kNumbered;
            break;
        case Command::kListNone:
            paragraph.list = ListKind::kNone;
            break;
        case Command::kRed:
            // Clamped before the cast, as 256 would otherwise wrap to 0.
            pending_colour_.red = static_cast<std::uint8_t>(std::clamp(value, 0, 255));
            pending_colour_set_ = true;
            break;
        case Command::kGreen:
            pending_colour_.green = static_cast<std::uint8_t>(std::clamp(value, 0, 255));
            pending_colour_set_ = true;
            break;
        case Command::kBlue:
            pending_colour_.blue = static_cast<std::uint8_t>(std::clamp(value, 0, 255));
            pending_colour_set_ = true;
            break;
        case Command::kUnicodeSkip:
            group.unicode_skip = std::max(value, 0);
            break;
        case Command::kUnicode:
            // Without a number there is no character to put, and no fallback is skipped either.
            if (parameter) {
                UnicodeCharacter(value);
            }
            break;
        case Command::kParagraphEnd:
            EndParagraph();
            break;
        case Command::kInTable:
            group.in_table = true;
            break;
        case Command::kNesting:
            group.nesting = value;
            break;
        case Command::kCellEnd:
        case Command::kNestedCellEnd:
        case Command::kRowEnd:
        case Command::kNestedRowEnd:
        case Command::kRowDefaults:
        case Command::kRowGap:
        case Command::kRowLeft:
        case Command::kCellBoundary:
        case Command::kCellBorderLeft:
        case Command::kCellBorderTop:
        case Command::kCellBorderRight:
        case Command::kCellBorderBottom:
        case Command::kOtherBorder:
        case Command::kBorderWidth:
        case Command::kBorderColour:
        case Command::kMergeFirst:
        case Command::kMergeContinued:
        case Command::kVerticalMergeFirst:
        case Command::kVerticalMergeContinued:
            TableWord(action.command, value);
            break;
        case Command::kLineBreak:
            Put(U'\n');
            break;
        case Command::kTab:
            Put(U'\t');
            break;
        case Command::kCharacter:
            Put(action.character);
            break;
        default:
            break;
    }
}

void Reader::SetDestination(Command command) {
    GroupState& group = Group();
    switch (command) {
        case Command::kFontTable:
            group.destination = Destination::kFontTable;
            break;
        case Command::kColourTable:
            group.destination = Destination::kColourTable;
            break;
        case Command::kField:
            group.destination = Destination::kField;
            // A second \field in the same group starts that field afresh.
            if (fields_.empty() || fields_.back().depth != groups_.size()) {
                fields_.emplace_back();
            }
            // The fresh serial of 0 cuts links still held to the field that stood in this slot.
            // Equal depth means the same group, since GroupEnd removes the fields of closed
            // groups.
            fields_.back() = {groups_.size(), {}, false, std::nullopt, 0};
            break;
        case Command::kFieldInstruction:
            // An instruction with no field to hold it, or one that comes after the result has
            // begun, is skipped. Put relies on this: a kFieldInstruction destination implies that
            // fields_ is not empty.
            group.destination = fields_.empty() || fields_.back().resolved
                                    ? Destination::kSkip
                                    : Destination::kFieldInstruction;
            break;
        case Command::kFieldResult:
            group.destination = Destination::kBody;
            if (fields_.empty()) {
                break;
            }
            if (Field& field = fields_.back(); !field.resolved) {
                field.resolved = true;
                field.target = ParseHyperlinkInstruction(field.instruction);
                field.serial = next_serial_++;
            }
            // Links do not nest: text inside a link stays in that link.
            if (group.link.serial == 0 && fields_.back().target) {
                // Held by index and serial, not by pointer, since fields_ may move its elements
                // when it grows.
                group.link = {fields_.size() - 1, fields_.back().serial};
            }
            break;
        case Command::kNumbering:
            group.destination = Destination::kNumbering;
            break;
        case Command::kNestedTableProperties:
            // The destination is left as it is, because TableWord acts on row words only in the
            // body. The flag sends them to the nested table's definition.
            group.nested_properties = true;
            break;
        default:
            group.destination = Destination::kSkip;
            break;
    }
}

// Handles marks first, then definition words. Marks pass on the open paragraph, even an empty one;
// \cell and \row mean depth 1 whatever \itapN says, the nested forms at least 2. Definition words
// alter the row definition that Definition() selects.
void Reader::TableWord(Command command, std::int32_t value) {
    // Cell and row marks in a font table, numbering group or the like must not cut the open body
    // paragraph in two.
    if (Group().destination != Destination::kBody) {
        return;
    }
    switch (command) {
        case Command::kCellEnd:
            tables_.EndCell(TakeParagraph(), 1);
            return;
        case Command::kNestedCellEnd:
            tables_.EndCell(TakeParagraph(), NestedTableDepth());
            return;
        case Command::kRowEnd:
            tables_.EndRow(TakeParagraph(), 1);
            return;
        case Command::kNestedRowEnd:
            tables_.EndRow(TakeParagraph(), NestedTableDepth());
            return;
        default:
            break;
    }
    RowDefinition& definition = Definition();
    switch (command) {
        case Command::kRowDefaults:
            definition.Reset();
            break;
        case Command::kRowGap:
            definition.Format().gap = value;
            break;
        case Command::kRowLeft:
            definition.Format().left = value;
            break;
        case Command::kCellBoundary:
            definition.EndCell(value);
            break;
        case Command::kCellBorderLeft:
            definition.SelectBorder(BorderSide::kLeft);
            break;
        case Command::kCellBorderTop:
            definition.SelectBorder(BorderSide::kTop);
            break;
        case Command::kCellBorderRight:
            definition.SelectBorder(BorderSide::kRight);
            break;
        case Command::kCellBorderBottom:
            definition.SelectBorder(BorderSide::kBottom);
            break;
        case Command::kOtherBorder:
            definition.SelectBorder(std::nullopt);
            break;
        case Command::kBorderWidth:
            definition.SetBorderWidth(value);
            break;
        case Command::kBorderColour:
            definition.SetBorderColour(ColourAt(value));
            break;
        case Command::kMergeFirst:
            definition.SetHorizontalMerge(Merge::kFirst);
            break;
        case Command::kMergeContinued:
            definition.SetHorizontalMerge(Merge::kContinued);
            break;
        case Command::kVerticalMergeFirst:
            definition.SetVerticalMerge(Merge::kFirst);
            break;
        case Command::kVerticalMergeContinued:
            definition.SetVerticalMerge(Merge::kContinued);
            break;
        default:
            break;
    }
}

// \~ becomes a no-break space and \_ a no-break hyphen; a backslash before a line end acts as
// \par. Other symbols that reach here have no effect.
void Reader::ControlSymbol(char symbol) {
    switch (symbol) {
        case '*':
            Group().ignorable = true;
            break;
        case '~':
            Put(U'\u00A0');
            break;
        case '_':
            Put(U'\u2011');
            break;
        case '\r':
        case '\n':
            EndParagraph();
            break;
        default:
            break;
    }
}

void Reader::Text(std::string_view bytes) {
    const Destination destination = Group().destination;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (SkipFallback()) {
            continue;
        }
        const char byte = bytes[i];
        // Semicolons end entries here and are not text. In the font table whatever follows is
        // dropped until the next \f.
        if (byte == ';' && destination == Destination::kFontTable) {
            font_name_ = nullptr;
        } else if (byte == ';' && destination == Destination::kColourTable) {
            // \colortbl;\red255\green0\blue0; stores an empty entry 0 and red as entry 1, so \cf1
            // is red and \cf0 the automatic colour.
            colours_.push_back(pending_colour_set_ ? std::optional(pending_colour_) : std::nullopt);
            pending_colour_ = {};
            pending_colour_set_ = false;
        } else {
            PutText(Cp1252ToCodePoint(static_cast<unsigned char>(byte)));
        }
    }
}

void Reader::UnicodeCharacter(std::int32_t value) {
    skip_ = Group().unicode_skip;
    // The parameter is a signed 16-bit value; larger ones are taken as they
    // stand.
    const char32_t unit = value < 0 ? static_cast<char32_t>(value + 0x10000) : value;
    // value itself is tested too, as -40000 would turn into 25536 and pass as a character.
    if (value < -0x8000 || unit > 0x10FFFF) {
        Put(kReplacementCharacter);
    } else if (unit >= 0xD800 && unit <= 0xDBFF) {
        // Two high halves in a row: the first has lost its partner and becomes a replacement
        // character.
        FlushSurrogate();
        pending_high_surrogate_ = unit;
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
        const char32_t high = pending_high_surrogate_;
        // Cleared before Put, which would otherwise flush the half as a replacement character of
        // its own.
        pending_high_surrogate_ = 0;
        Put(high != 0 ? 0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00)
                      : kReplacementCharacter);
    } else {
        PutText(unit);
    }
}

// Control characters in the text carry no meaning for the control; tabs and
// line breaks come only from their control words.
void Reader::PutText(char32_t code_point) {
    if (code_point < 0x20 && code_point != U'\t') {
        return;
    }
    Put(code_point);
}

// The one gate for characters: flushes a waiting surrogate first, to keep the order of the input,
// then sends the character where the destination says. In the field group itself, the colour table
// and numbering it is dropped.
void Reader::Put(char32_t code_point) {
    FlushSurrogate();
    switch (Group().destination) {
        case Destination::kBody:
            PutBody(code_point);
            break;
        case Destination::kFontTable:
            if (font_name_ != nullptr && font_name_length_ < kMaxFontNameLength) {
                AppendUtf8(*font_name_, code_point);
                ++font_name_length_;
            }
            break;
        case Destination::kFieldInstruction:
            if (fields_.back().instruction.size() < kMaxFieldInstruction) {
                AppendUtf8(fields_.back().instruction, code_point);
            }
            break;
        default:
            break;
    }
}

// An unchanged state costs one comparison and an append. Otherwise StartRun leaves a run to append
// to, either a new one or the last.
void Reader::PutBody(char32_t code_point) {
    const GroupState& group = Group();
    if (!run_state_ || run_state_->first != group.character || run_state_->second != group.link) {
        StartRun();
    }
    AppendUtf8(paragraph_.runs.back().text, code_point);
}

// Resolves the state to a format and target and opens a run only if the result differs from the
// last run. Different states can resolve to the same look, such as two font numbers with one name,
// and then the text joins the last run.
void Reader::StartRun() {
    const GroupState& group = Group();
    run_state_.emplace(group.character, group.link);
    CharacterFormat format = Resolve(group.character);
    const std::optional<std::string>& target = Target(group.link);
    auto& runs = paragraph_.runs;
    if (!runs.empty() && runs.back().link == target) {
        if (runs.back().format == format || (target && runs_in_link_ >= kMaxRunsPerLink)) {
            return;
        }
        ++runs_in_link_;
    } else {
        // A change of target, or the first run of a paragraph, starts the count again; a link that
        // runs over several paragraphs gets the full number in each.
        runs_in_link_ = 1;
    }
    runs.push_back({{}, std::move(format), target});
}

void Reader::FlushSurrogate() {
    if (pending_high_surrogate_ != 0) {
        // Cleared first, as Put calls back into this method and would otherwise never end.
        pending_high_surrogate_ = 0;
        Put(kReplacementCharacter);
    }
}

void Reader::EndParagraph() {
    if (Group().destination == Destination::kBody) {
        tables_.AddParagraph(TakeParagraph(), TableDepth());
    }
}

// Hands over the open paragraph and leaves an empty one. The format is read from the group at this
// moment, so the paragraph formatting in force at the mark counts, not that at the first
// character.
Paragraph Reader::TakeParagraph() {
    FlushSurrogate();
    paragraph_.format = Group().paragraph;
    Paragraph paragraph = std::move(paragraph_);
    paragraph_ = {};
    // Reset together with paragraph_: a set run_state_ promises PutBody at least one run to append
    // to.
    run_state_.reset();
    return paragraph;
}

// \intbl alone gives 1, \itap2 gives 2 with or without \intbl, and \itap0 with \intbl still gives
// 1. The clamp keeps wild numbers within the depth the builder was set up for.
int Reader::TableDepth() const {
    const GroupState& group = Group();
    return std::clamp<std::int32_t>(std::max<std::int32_t>(group.nesting, group.in_table ? 1 : 0),
                                    0, kMaxTableDepth);
}

// The nested-table marks end cells and rows two or more tables deep.
int Reader::NestedTableDepth() const {
    return std::max(TableDepth(), 2);
}

// Outside `\nesttableprops` row words define the outermost table's rows.
RowDefinition& Reader::Definition() {
    return tables_.Definition(Group().nested_properties ? NestedTableDepth() : 1);
}

// Text after the last paragraph mark still forms a paragraph.
void Reader::Finish() {
    FlushSurrogate();
    // Only if it holds text: the last \par has normally left an empty paragraph, which would add a
    // blank line.
    if (!paragraph_.runs.empty()) {
        tables_.AddParagraph(TakeParagraph(), TableDepth());
    }
    finished_ = true;
}

CharacterFormat Reader::Resolve(const CharacterState& state) const {
    CharacterFormat format;
    format.bold = state.bold;
    format.italic = state.italic;
    format.underline = state.underline;
    format.strike = state.strike;
    format.hidden = state.hidden;
    format.size = state.size;
    // A number with no entry in the font table leaves the name at the format's default.
    const auto font = fonts_.find(state.font < 0 ? default_font_ : state.font);
    if (font != fonts_.end()) {
        format.font = font->second;
    }
    format.colour = ColourAt(state.colour);
    return format;
}

// Colours past the table are the automatic colour.
std::optional<Colour> Reader::ColourAt(std::int32_t index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= colours_.size()) {
        return std::nullopt;
    }
    return colours_[static_cast<std::size_t>(index)];
}

// The index is in range while a group holds the reference, as the field outlives that group. The
// result points into fields_, so StartRun copies it into the run at once.
const std::optional<std::string>& Reader::Target(const LinkReference& link) const {
    static const std::optional<std::string> kNone;
    // A field restarted by a second \field in its group has a new serial.
    if (link.serial == 0 || fields_[link.field].serial != link.serial) {
        return kNone;
    }
    return fields_[link.field].target;
}

// Gives each line one paragraph with at most one run in the default format. The lines a, empty, b
// give three paragraphs, the middle one without runs; a line end at the very end adds no further
// paragraph.
Document ReadPlainText(std::string_view body) {
    Document document;
    Paragraph paragraph;
    for (std::size_t i = 0; i < body.size(); ++i) {
        const char byte = body[i];
        if (byte == '\r' || byte == '\n') {
            // CR LF is one line end; without this step the LF would add an empty paragraph.
            if (byte == '\r' && i + 1 < body.size() && body[i + 1] == '\n') {
                ++i;
            }
            document.blocks.emplace_back(std::move(paragraph));
            paragraph = {};
            continue;
        }
        const char32_t code_point = Cp1252ToCodePoint(static_cast<unsigned char>(byte));
        if (code_point < 0x20 && code_point != U'\t') {
            continue;
        }
        if (paragraph.runs.empty()) {
            paragraph.runs.emplace_back();
        }
        AppendUtf8(paragraph.runs.back().text, code_point);
    }
    if (!paragraph.runs.empty()) {
        document.blocks.emplace_back(std::move(paragraph));
    }
    return document;
}

}  // namespace

// Compares exactly the first five bytes, so leading white space makes the body plain text. substr
// shortens itself for a shorter body, an empty one included.
bool IsRtf(std::string_view body) {
    return body.substr(0, 5) == "{\\rtf";
}

// The check also guards Reader, whose first token must open a group: Group() on an empty stack
// would be undefined.
Document ReadRtf(std::string_view body) {
    if (!IsRtf(body)) {
        return ReadPlainText(body);
    }
    return Reader(body).Read();
}

}  // namespace qm::richtext
