/*
 * Turns the inline Markdown of one block into formatted runs. InlineReader first indexes brackets
 * and backtick runs, then walks the text from left to right while its handlers append text, code,
 * link and delimiter nodes to one shared list. At the end of the text, delimiter runs are paired
 * and the nodes between a pair take its formatting flag. ReadInlineMarkdown then lays the flags
 * over the base format and joins neighbours that look alike. A handler that returns false must
 * leave the position and the node list as it found them, because the next one starts from there.
 */
#include "exchange/markdown_inline.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <string>

#include "richtext/link_target.h"
#include "richtext/utf8.h"

namespace qm::exchange {
namespace {

constexpr std::string_view kCodeFont = "Courier New";

// Separate bits, since one node may hold several: the text in "***a***" ends up with 2 | 1 = 3.
constexpr unsigned kItalic = 1;
constexpr unsigned kBold = 2;
constexpr unsigned kStrike = 4;
constexpr unsigned kCode = 8;

// Decides both what a backslash can escape and how delimiter runs flank. Bytes of non-ASCII
// characters are not in the list, so they count like letters there.
bool IsPunctuation(char c) {
    return std::string_view("!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~").find(c) != std::string_view::npos;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool IsAsciiAlnum(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// A piece of text with its formatting, or a run of delimiter characters
// that may open or close emphasis; what is left of a run unmatched is text.
struct Node {
    std::string text;
    // An OR of the bits above. A code node has its bit from the start; emphasis bits arrive in
    // ApplySpans.
    unsigned flags = 0;
    std::optional<std::string> link;
    // Zero marks finished text. Pairing does not update `text`, so a delimiter node is written out
    // as `left` copies of this character instead.
    char delimiter = 0;
    // The run as written, which the rule of three needs even after part of it is used; `left`
    // counts the characters not yet matched.
    std::size_t length = 0;
    std::size_t left = 0;
    bool can_open = false;
    bool can_close = false;
};

// A match of an opening and a closing delimiter run: every node strictly
// between them takes the flag.
struct Span {
    // Both ends are indices into the node list, with `from` below `to`.
    std::size_t from;
    std::size_t to;
    unsigned flag;
};

// The named references Markdown texts use in practice; numeric ones cover
// the rest.
const std::map<std::string_view, char32_t>& NamedReferences() {
    // Keys stand without '&' and ';', and case matters.
    static const std::map<std::string_view, char32_t> names{
        {"amp", U'&'},        {"lt", U'<'},          {"gt", U'>'},         {"quot", U'"'},
        {"apos", U'\''},      {"nbsp", U'\u00A0'},   {"copy", U'\u00A9'},  {"reg", U'\u00AE'},
        {"euro", U'\u20AC'},  {"hellip", U'\u2026'}, {"mdash", U'\u2014'}, {"ndash", U'\u2013'},
        {"laquo", U'\u00AB'}, {"raquo", U'\u00BB'},  {"shy", U'\u00AD'},   {"deg", U'\u00B0'}};
    return names;
}

class InlineReader {
public:
    // Only a view is kept, so the text must outlive the reader; the nodes copy what they need.
    // With `links` false no bracket is matched, and every '[' stays text.
    InlineReader(std::string_view text, bool links) : text_(text), links_(links) {
        if (links_) {
            MatchBrackets();
        }
        IndexBacktickRuns();
    }

    std::vector<Node> Read() {
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            // The first handler to return true has moved pos_ past what it read. Otherwise one
            // byte becomes text, so the loop always advances; the bytes of a multi-byte character
            // join up again in Text.
            const bool handled = (c == '\\' && Escape()) || (c == '`' && CodeSpan()) ||
                                 (c == '&' && Reference()) || (c == '<' && Autolink()) ||
                                 (c == '!' && Image()) || (c == '[' && Link()) ||
                                 ((c == '*' || c == '_' || c == '~') && DelimiterRun());
            if (!handled) {
                Text(text_.substr(pos_++, 1));
            }
        }
        ResolveEmphasis();
        // The nodes are moved out, so a reader serves for one Read only.
        return std::move(nodes_);
    }

private:
    void Text(std::string_view text, unsigned flags = 0) {
        // Text after a link must not become part of it, and a delimiter node has to stay on its
        // own to be paired.
        if (!nodes_.empty() && nodes_.back().delimiter == 0 && nodes_.back().flags == flags &&
            !nodes_.back().link) {
            nodes_.back().text += text;
        } else {
            Node node;
            node.text = text;
            node.flags = flags;
            nodes_.push_back(std::move(node));
        }
    }

    bool Escape() {
        if (pos_ + 1 < text_.size() && IsPunctuation(text_[pos_ + 1])) {
            // Entered as text, the character can no longer act as markup: "\*a*" leaves the last
            // star without an opener, and both stars show.
            Text(text_.substr(pos_ + 1, 1));
            pos_ += 2;
            return true;
        }
        return false;
    }

    std::size_t RunLength(std::size_t at, char c) const {
        std::size_t end = at;
        while (end < text_.size() && text_[end] == c) {
            ++end;
        }
        return end - at;
    }

    // Backtick runs by length, so that finding the run that closes a code
    // span never scans the text again.
    void IndexBacktickRuns() {
        for (std::size_t at = 0; at < text_.size();) {
            if (text_[at] != '`') {
                ++at;
                continue;
            }
            const std::size_t length = RunLength(at, '`');
            // Positions are added in ascending order, which the binary search in CodeSpan relies
            // on.
            backtick_runs_[length].push_back(at);
            at += length;
        }
    }

    bool CodeSpan() {
        const std::size_t length = RunLength(pos_, '`');
        // After an escape pos_ may stand inside a run: in "\```" two backticks remain of an
        // indexed run of three. A length that is not in the index gets an empty list here, so
        // nothing closes it.
        const std::vector<std::size_t>& runs = backtick_runs_[length];
        const auto closing = std::upper_bound(runs.begin(), runs.end(), pos_);
        if (closing == runs.end()) {
            // The whole run becomes text at once; taking a single backtick would let the rest
            // match as a shorter run.
            Text(text_.substr(pos_, length));
            pos_ += length;
            return true;
        }
        std::string code(text_.substr(pos_ + length, *closing - pos_ - length));
        std::replace(code.begin(), code.end(), '\n', ' ');
        // One space comes off each end, which lets code begin or end with a backtick: "`` `a` ``"
        // gives "`a`". Code made of spaces alone keeps them.
        if (code.size() >= 2 && code.front() == ' ' && code.back() == ' ' &&
            code.find_first_not_of(' ') != std::string::npos) {
            code = code.substr(1, code.size() - 2);
        }
        Text(code, kCode);
        pos_ = *closing + length;
        return true;
    }

    bool Reference() {
        const std::size_t end = text_.find(';', pos_);
        // The ';' may be at most 32 bytes after the '&', so a name has up to 31 bytes.
        if (end == std::string_view::npos || end - pos_ > 32) {
            return false;
        }
        const std::string_view name = text_.substr(pos_ + 1, end - pos_ - 1);
        std::optional<char32_t> code_point;
        if (name.size() >= 2 && name[0] == '#') {
            const bool hex = name[1] == 'x' || name[1] == 'X';
            const std::string_view digits = name.substr(hex ? 2 : 1);
            // Seven digits reach 0xFFFFFFF at most, so the sum below fits in 32 bits. For "&#x41;"
            // it goes 4, then 4 * 16 + 1 = 65, the letter A.
            if (digits.empty() || digits.size() > 7) {
                return false;
            }
            char32_t value = 0;
            for (const char d : digits) {
                const int digit = d >= '0' && d <= '9'          ? d - '0'
                                  : hex && d >= 'a' && d <= 'f' ? d - 'a' + 10
                                  : hex && d >= 'A' && d <= 'F' ? d - 'A' + 10
                                                                : -1;
                if (digit < 0) {
                    return false;
                }
                value = value * (hex ? 16 : 10) + static_cast<char32_t>(digit);
            }
            code_point = value == 0 ? richtext::kReplacementCharacter : value;
        } else if (const auto found = NamedReferences().find(name);
                   found != NamedReferences().end()) {
            code_point = found->second;
        }
        if (!code_point) {
            return false;
        }
        std::string utf8;
        richtext::AppendUtf8(utf8, *code_point);
        // Going in as text, "&#42;" shows a star and cannot open emphasis.
        Text(utf8);
        pos_ = end + 1;
        return true;
    }

    // <scheme:address> or <user@host>.
    bool Autolink() {
        const std::size_t end = text_.find_first_of("<> \t\n", pos_ + 1);
        // The search stops at the first blank or angle bracket, so anything but '>' there means
        // this is no autolink.
        if (end == std::string_view::npos || text_[end] != '>') {
            return false;
        }
        const std::string_view address = text_.substr(pos_ + 1, end - pos_ - 1);
        const std::size_t colon = address.find(':');
        // The scheme needs 2 to 32 characters before the colon, so "<c:x>" stays text.
        const bool uri = colon != std::string_view::npos && colon >= 2 && colon <= 32 &&
                         std::all_of(address.begin(), address.begin() + colon, [](char c) {
                             return IsAsciiAlnum(c) || c == '+' || c == '.' || c == '-';
                         });
        const std::size_t at = address.find('@');
        const bool mail = !uri && at != std::string_view::npos && at > 0 &&
                          address.find('.', at) != std::string_view::npos;
        if (!uri && !mail) {
            return false;
        }
        Node node;
        node.text = address;
        node.link = (mail ? "mailto:" : "") + std::string(address);
        nodes_.push_back(std::move(node));
        pos_ = end + 1;
        return true;
    }

    // An image has no place in an article body; its description stays.
    bool Image() {
        if (pos_ + 1 >= text_.size() || text_[pos_ + 1] != '[' || !links_) {
            return false;
        }
        const std::size_t start = pos_;
        const std::size_t first_node = nodes_.size();
        // Link expects pos_ on the '['. It adds nodes only once it is sure to succeed, so going
        // back to the '!' undoes a failed try.
        ++pos_;
        if (!Link()) {
            pos_ = start;
            return false;
        }
        // Only the nodes Link has just added lose their target; their formatting stays.
        for (std::size_t i = first_node; i < nodes_.size(); ++i) {
            nodes_[i].link.reset();
        }
        return true;
    }

    // Every '[' with the ']' that closes it, found in one pass.
    void MatchBrackets() {
        std::vector<std::size_t> open;
        for (std::size_t at = 0; at < text_.size(); ++at) {
            // The character after a backslash is skipped, so an escaped bracket neither opens nor
            // closes.
            if (text_[at] == '\\') {
                ++at;
            } else if (text_[at] == '[') {
                open.push_back(at);
            } else if (text_[at] == ']' && !open.empty()) {
                // A ']' closes the latest open '[': "[a [b] c]" records 3 to 5, then 0 to 8. A '['
                // left open gets no entry, and Link refuses it.
                closing_bracket_[open.back()] = at;
                open.pop_back();
            }
        }
    }

    // [text](destination "title")
    bool Link() {
        const auto closing = closing_bracket_.find(pos_);
        if (closing == closing_bracket_.end()) {
            return false;
        }
        const std::size_t text_end = closing->second;
        std::size_t at = text_end + 1;
        if (at >= text_.size() || text_[at] != '(') {
            return false;
        }
        ++at;
        while (at < text_.size() && IsBlank(text_[at])) {
            ++at;
        }
        const std::optional<std::string> destination = Destination(at);
        if (!destination) {
            return false;
        }
        while (at < text_.size() && IsBlank(text_[at])) {
            ++at;
        }
        // The title is passed over up to the next quote of the same kind and not stored.
        if (at < text_.size() && (text_[at] == '"' || text_[at] == '\'')) {
            const std::size_t title_end = text_.find(text_[at], at + 1);
            if (title_end == std::string_view::npos) {
                return false;
            }
            at = title_end + 1;
            while (at < text_.size() && IsBlank(text_[at])) {
                ++at;
            }
        }
        if (at >= text_.size() || text_[at] != ')') {
            return false;
        }
        // Link text holds no further links, so this goes one level deep.
        std::vector<Node> inner =
            InlineReader(text_.substr(pos_ + 1, text_end - pos_ - 1), false).Read();
        for (Node& node : inner) {
            // The inner reader has done its pairing, so leftovers become plain text here.
            // Otherwise, in "*[a*](b)", the star inside the link would pair with the one in front
            // of it.
            if (node.delimiter != 0) {
                node.text.assign(node.left, node.delimiter);
                node.delimiter = 0;
            }
            // Replaces the target of an autolink inside the link text too.
            node.link = *destination;
            nodes_.push_back(std::move(node));
        }
        pos_ = at + 1;
        return true;
    }

    // Moves `at` past the destination; backslash escapes are undone.
    std::optional<std::string> Destination(std::size_t& at) const {
        std::string destination;
        if (at < text_.size() && text_[at] == '<') {
            // The angle form may hold spaces and parentheses, but a line break, a second '<' or a
            // missing '>' makes the whole link fail and stay text.
            for (++at; at < text_.size() && text_[at] != '>'; ++at) {
                if (text_[at] == '\n' || text_[at] == '<') {
                    return std::nullopt;
                }
                if (text_[at] == '\\' && at + 1 < text_.size() && IsPunctuation(text_[at + 1])) {
                    ++at;
                }
                destination += text_[at];
            }
            if (at >= text_.size()) {
                return std::nullopt;
            }
            ++at;
            return destination;
        }
        // Balanced parentheses belong to the destination: in "a(b)c)" the first ')' brings the
        // depth from 1 to 0 and is kept, the second finds 0 and ends it, giving "a(b)c".
        int depth = 0;
        for (; at < text_.size() && !IsBlank(text_[at]); ++at) {
            const char c = text_[at];
            if (c == '\\' && at + 1 < text_.size() && IsPunctuation(text_[at + 1])) {
                destination += text_[++at];
                continue;
            }
            if (c == '(') {
                ++depth;
            } else if (c == ')' && depth-- == 0) {
                break;
            }
            destination += c;
        }
        return destination;
    }

    // Flanking as CommonMark defines it; the ends of the text count as
    // blanks.
    bool DelimiterRun() {
        const char c = text_[pos_];
        const std::size_t length = RunLength(pos_, c);
        const char before = pos_ == 0 ? ' ' : text_[pos_ - 1];
        const char after = pos_ + length < text_.size() ? text_[pos_ + length] : ' ';
        // A left-flanking run leans on the text after it, a right-flanking one on the text before
        // it: in "*a*" the first star is only left, the second only right.
        const bool left =
            !IsBlank(after) && (!IsPunctuation(after) || IsBlank(before) || IsPunctuation(before));
        const bool right =
            !IsBlank(before) && (!IsPunctuation(before) || IsBlank(after) || IsPunctuation(after));
        Node node;
        node.text.assign(length, c);
        node.delimiter = c;
        node.length = length;
        node.left = length;
        // An underscore within a word is both left and right, so in "a_b" it neither opens nor
        // closes.
        if (c == '_') {
            node.can_open = left && (!right || IsPunctuation(before));
            node.can_close = right && (!left || IsPunctuation(after));
        } else if (c == '*' || length == 2) {
            node.can_open = left;
            node.can_close = right;
        }
        nodes_.push_back(std::move(node));
        pos_ += length;
        return true;
    }

    // In "*a**b*" the middle run could open or close, and 1 + 2 = 3, so it does not close the
    // first star; the last star does. The lengths as written count, not what is left.
    static bool BreaksRuleOfThree(const Node& opener, const Node& closer) {
        return (opener.can_close || closer.can_open) && (opener.length + closer.length) % 3 == 0 &&
               !(opener.length % 3 == 0 && closer.length % 3 == 0);
    }

    // The rule of three depends on whether the closer can open and on its length modulo 3, so vain
    // searches are remembered apart for each case. Keys run from 0 to 17, the size of `bottom`: an
    // underscore run of 4 that can open gives (1 * 2 + 1) * 3 + 1 = 10.
    static std::size_t BottomKey(const Node& closer) {
        const std::size_t kind = closer.delimiter == '*' ? 0 : closer.delimiter == '_' ? 1 : 2;
        return (kind * 2 + (closer.can_open ? 1 : 0)) * 3 + closer.length % 3;
    }

    // Matches closers with the nearest opener before them, as CommonMark
    // does: the delimiters between a matched pair drop out, and an opener
    // searched for in vain is not searched for again below that point.
    void ResolveEmphasis() {
        // Indices of runs that may still open, oldest first; each has characters left.
        std::vector<std::size_t> stack;
        std::array<std::size_t, 18> bottom{};
        std::vector<Span> spans;
        for (std::size_t c = 0; c < nodes_.size(); ++c) {
            Node& closer = nodes_[c];
            if (closer.delimiter == 0 || (!closer.can_open && !closer.can_close)) {
                continue;
            }
            // One closer can match several times: "***a***" uses two characters of each run for
            // bold, then the last one for italic.
            while (closer.can_close && closer.left > 0) {
                const std::size_t key = BottomKey(closer);
                std::size_t s = stack.size();
                while (s > bottom[key] && (nodes_[stack[s - 1]].delimiter != closer.delimiter ||
                                           BreaksRuleOfThree(nodes_[stack[s - 1]], closer))) {
                    --s;
                }
                if (s == bottom[key]) {
                    bottom[key] = stack.size();
                    break;
                }
                Node& opener = nodes_[stack[s - 1]];
                const std::size_t use =
                    closer.delimiter == '~' ? 2 : (opener.left >= 2 && closer.left >= 2 ? 2 : 1);
                spans.push_back(Span{stack[s - 1], c,
                                     closer.delimiter == '~' ? kStrike
                                     : use == 2              ? kBold
                                                             : kItalic});
                opener.left -= use;
                closer.left -= use;
                // Cutting the stack here drops the runs inside the pair. An opener with characters
                // left stays: "**a*" makes the a italic and keeps one star in front as text.
                stack.resize(opener.left > 0 ? s : s - 1);
                // Later openers reuse the freed places and have not been searched yet, so no
                // bottom may stay above the shortened stack.
                for (std::size_t& b : bottom) {
                    b = std::min(b, stack.size());
                }
            }
            // Closing comes first; only what remains of the run may open.
            if (closer.can_open && closer.left > 0) {
                stack.push_back(c);
            }
        }
        ApplySpans(spans);
    }

    // Spans nest or stand apart, so a running count per flag marks each
    // node in one pass.
    void ApplySpans(const std::vector<Span>& spans) {
        std::vector<std::array<int, 3>> change(nodes_.size() + 1, std::array<int, 3>{});
        const auto bit = [](unsigned flag) { return flag == kItalic ? 0 : flag == kBold ? 1 : 2; };
        for (const Span& span : spans) {
            // Counting starts after the opener and stops at the closer: for "**a**", nodes 0 to 2,
            // entry 1 gets +1 and entry 2 gets -1, so only node 1 is bold.
            ++change[span.from + 1][bit(span.flag)];
            --change[span.to][bit(span.flag)];
        }
        std::array<int, 3> depth{};
        for (std::size_t i = 0; i < nodes_.size(); ++i) {
            for (std::size_t b = 0; b < 3; ++b) {
                depth[b] += change[i][b];
            }
            nodes_[i].flags |= (depth[0] > 0 ? kItalic : 0) | (depth[1] > 0 ? kBold : 0) |
                               (depth[2] > 0 ? kStrike : 0);
        }
    }

    std::string_view text_;
    bool links_;
    // The next byte to read.
    std::size_t pos_ = 0;
    std::vector<Node> nodes_;
    // From the position of a '[' to that of its ']'.
    std::map<std::size_t, std::size_t> closing_bracket_;
    std::map<std::size_t, std::vector<std::size_t>> backtick_runs_;
};

richtext::CharacterFormat FormatOf(const Node& node, const richtext::CharacterFormat& base) {
    richtext::CharacterFormat format = base;
    // Formatting is only added, so text in a bold heading stays bold whatever its own markup.
    format.bold = format.bold || (node.flags & kBold) != 0;
    format.italic = format.italic || (node.flags & kItalic) != 0;
    format.strike = format.strike || (node.flags & kStrike) != 0;
    if ((node.flags & kCode) != 0) {
        format.font = std::string(kCodeFont);
    }
    return format;
}

}  // namespace

std::vector<richtext::Run> ReadInlineMarkdown(std::string_view text,
                                              const richtext::CharacterFormat& base) {
    std::vector<richtext::Run> runs;
    for (const Node& node : InlineReader(text, true).Read()) {
        std::string piece =
            node.delimiter != 0 ? std::string(node.left, node.delimiter) : node.text;
        if (piece.empty()) {
            continue;
        }
        const richtext::CharacterFormat format = FormatOf(node, base);
        std::optional<std::string> link = node.link;
        // A target that is too long is given up, but its text stays.
        if (link && link->size() > richtext::kMaxLinkTargetLength) {
            link.reset();
        }
        // Nodes split by dropped delimiters or escapes may now look alike, so they join into one
        // run.
        if (!runs.empty() && runs.back().format == format && runs.back().link == link) {
            runs.back().text += piece;
        } else {
            runs.push_back(richtext::Run{std::move(piece), format, std::move(link)});
        }
    }
    return runs;
}

}  // namespace qm::exchange
