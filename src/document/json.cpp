/*
 * Reads JSON text into JsonValue trees and writes them back as text. Parser is a recursive descent
 * over one string view: its methods share the position pos_, which only moves forward and never
 * passes the end, and any error leaves through Fail with that position. ParseValue picks a branch
 * by the first character, and objects and arrays call it again one level deeper. Writing walks the
 * tree the same way, with each function appending to one shared string.
 */
#include "document/json.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace qm::document {

const JsonValue* JsonValue::Find(std::string_view name) const {
    if (!IsObject())
        return nullptr;
    // A linear search. The parser keeps repeated member names, so for {"a":1,"a":2} this finds the
    // first, 1. The pointer leads into this value and lasts only as long as the member does.
    for (const auto& [key, value] : AsObject()) {
        if (key == name)
            return &value;
    }
    return nullptr;
}

namespace {

// Encodes one code point in one to four bytes. U+20AC takes the three-byte branch: 0xE0 | 2, 0x80
// | 0x02 and 0x80 | 0x2C give E2 82 AC. The caller must not pass surrogates, which are not checked
// here.
void AppendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

class Parser {
public:
    Parser(std::string_view text, std::size_t maxDepth) : text_(text), maxDepth_(maxDepth) {}

    JsonValue ParseDocument() {
        JsonValue value = ParseValue(0);
        // ParseValue stops right behind the value, so trailing white space has to be skipped
        // before testing for the end.
        SkipSpace();
        if (pos_ != text_.size())
            Fail("unexpected text after the JSON value");
        return value;
    }

private:
    [[noreturn]] void Fail(const std::string& what) const { throw JsonError(what, pos_); }

    void SkipSpace() {
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' ||
                                       text_[pos_] == '\n' || text_[pos_] == '\r')) {
            ++pos_;
        }
    }

    // Skips white space and returns the next character without consuming it. Afterwards pos_
    // stands on that character, so callers may step over it with a plain increment, and a failure
    // reports its offset.
    char Peek() {
        SkipSpace();
        if (pos_ >= text_.size())
            Fail("unexpected end of JSON text");
        return text_[pos_];
    }

    void Expect(char c) {
        if (Peek() != c)
            Fail(std::string("expected '") + c + "'");
        ++pos_;
    }

    // Unlike Expect, skips no white space and leaves pos_ alone on a mismatch, so several words
    // can be tried in turn. Near the end substr is merely shorter and compares unequal.
    bool Consume(std::string_view word) {
        if (text_.substr(pos_, word.size()) != word)
            return false;
        pos_ += word.size();
        return true;
    }

    JsonValue ParseValue(std::size_t depth) {
        // Tested before descending any further, which bounds the recursion and so the stack. The
        // outermost value has depth 0: with maxDepth 1, [[]] passes but [[1]] is refused, because
        // the 1 is at depth 2.
        if (depth > maxDepth_)
            Fail("JSON nested too deeply");
        const char c = Peek();
        if (c == '{')
            return ParseObject(depth);
        if (c == '[')
            return ParseArray(depth);
        if (c == '"')
            return JsonValue(ParseString());
        // The character after the word is not looked at here. For "truex" the x is left over, and
        // the caller refuses it.
        if (Consume("true"))
            return JsonValue(true);
        if (Consume("false"))
            return JsonValue(false);
        if (Consume("null"))
            return JsonValue(nullptr);
        if (c == '-' || (c >= '0' && c <= '9'))
            return JsonValue(ParseNumber());
        Fail("unexpected character");
    }

    JsonValue ParseObject(std::size_t depth) {
        Expect('{');
        JsonValue::Object members;
        if (Peek() == '}') {
            ++pos_;
            return JsonValue(std::move(members));
        }
        while (true) {
            // Also reached after a comma, so a trailing comma as in {"a":1,} is refused here.
            if (Peek() != '"')
                Fail("expected a member name");
            std::string name = ParseString();
            Expect(':');
            members.emplace_back(std::move(name), ParseValue(depth + 1));
            if (Peek() == ',') {
                ++pos_;
                continue;
            }
            Expect('}');
            return JsonValue(std::move(members));
        }
    }

    JsonValue ParseArray(std::size_t depth) {
        Expect('[');
        JsonValue::Array items;
        if (Peek() == ']') {
            ++pos_;
            return JsonValue(std::move(items));
        }
        while (true) {
            // After a comma a value must follow: in [1,] ParseValue meets the bracket and fails.
            items.push_back(ParseValue(depth + 1));
            if (Peek() == ',') {
                ++pos_;
                continue;
            }
            Expect(']');
            return JsonValue(std::move(items));
        }
    }

    // Walks the JSON number grammar first and converts afterwards, because strtod alone would also
    // accept forms JSON forbids, such as hexadecimal or "inf". Must be called with pos_ on a minus
    // sign or a digit.
    double ParseNumber() {
        const std::size_t start = pos_;
        auto digits = [&] {
            const std::size_t from = pos_;
            while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9')
                ++pos_;
            // At least one digit is required, which refuses "-", "1." and "1e".
            if (pos_ == from)
                Fail("malformed number");
        };
        if (text_[pos_] == '-')
            ++pos_;
        // A leading zero stands alone. In "01" the number ends after the 0, and the 1 is left for
        // the caller to refuse.
        if (pos_ < text_.size() && text_[pos_] == '0') {
            ++pos_;
        } else {
            digits();
        }
        if (pos_ < text_.size() && text_[pos_] == '.') {
            ++pos_;
            digits();
        }
        if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
            ++pos_;
            if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-'))
                ++pos_;
            digits();
        }
        // strtod needs a terminated string, which a view into the text is not.
        const std::string literal(text_.substr(start, pos_ - start));
        const double value = std::strtod(literal.c_str(), nullptr);
        // A literal such as 1e400 fits the grammar but overflows to infinity.
        if (!std::isfinite(value))
            Fail("number out of range");
        return value;
    }

    std::uint32_t ParseHex4() {
        // The subtraction cannot wrap, since pos_ never exceeds the size.
        if (text_.size() - pos_ < 4)
            Fail("truncated \\u escape");
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = text_[pos_++];
            value <<= 4;
            if (c >= '0' && c <= '9') {
                value |= static_cast<std::uint32_t>(c - '0');
            } else if (c >= 'a' && c <= 'f') {
                value |= static_cast<std::uint32_t>(c - 'a' + 10);
            } else if (c >= 'A' && c <= 'F') {
                value |= static_cast<std::uint32_t>(c - 'A' + 10);
            } else {
                Fail("malformed \\u escape");
            }
        }
        return value;
    }

    std::uint32_t ParseEscapedCodePoint() {
        const std::uint32_t first = ParseHex4();
        if (first >= 0xDC00 && first <= 0xDFFF)
            Fail("unpaired low surrogate");
        if (first < 0xD800 || first > 0xDBFF)
            return first;
        if (!Consume("\\u"))
            Fail("unpaired high surrogate");
        const std::uint32_t second = ParseHex4();
        if (second < 0xDC00 || second > 0xDFFF)
            Fail("unpaired high surrogate");
        return 0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00);
    }

    // Copies one UTF-8 encoded character, refusing malformed sequences.
    void CopyUtf8(std::string& out) {
        const auto lead = static_cast<unsigned char>(text_[pos_]);
        std::size_t length = 0;
        std::uint32_t cp = 0;
        // Bytes 80 to BF are continuations and cannot lead; C0 and C1 could only begin overlong
        // forms, and F5 upwards would exceed U+10FFFF.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            cp = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            cp = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            cp = lead & 0x07;
        } else {
            Fail("invalid UTF-8");
        }
        if (text_.size() - pos_ < length)
            Fail("invalid UTF-8");
        for (std::size_t i = 1; i < length; ++i) {
            const auto next = static_cast<unsigned char>(text_[pos_ + i]);
            if ((next & 0xC0) != 0x80)
                Fail("invalid UTF-8");
            cp = (cp << 6) | (next & 0x3F);
        }
        // Indexed by sequence length: the smallest code point that needs that many bytes. E0 80 80
        // decodes to 0, below 0x800, and is refused as overlong; ED A0 80 decodes to the surrogate
        // D800 and is refused too.
        const std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < smallest[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            Fail("invalid UTF-8");
        }
        out.append(text_.substr(pos_, length));
        pos_ += length;
    }

    std::string ParseString() {
        Expect('"');
        std::string out;
        while (true) {
            // Inside the quotes the text is read directly rather than through Peek, which would
            // swallow spaces belonging to the string.
            if (pos_ >= text_.size())
                Fail("unterminated string");
            const char c = text_[pos_];
            if (c == '"') {
                ++pos_;
                return out;
            }
            if (static_cast<unsigned char>(c) < 0x20)
                Fail("control character in string");
            // The cast matters where char is signed, as such bytes would otherwise be negative.
            // CopyUtf8 advances pos_ itself, hence the continue before the increment below.
            if (static_cast<unsigned char>(c) >= 0x80) {
                CopyUtf8(out);
                continue;
            }
            ++pos_;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (pos_ >= text_.size())
                Fail("unterminated string");
            const char e = text_[pos_++];
            switch (e) {
                case '"':
                    out += '"';
                    break;
                case '\\':
                    out += '\\';
                    break;
                case '/':
                    out += '/';
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'u':
                    AppendUtf8(out, ParseEscapedCodePoint());
                    break;
                default:
                    Fail("unknown escape");
            }
        }
    }

    std::string_view text_;
    std::size_t maxDepth_;
    std::size_t pos_ = 0;
};

void WriteString(std::string& out, const std::string& s) {
    out += '"';
    for (const char c : s) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char escape[8];
                    std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
                    out += escape;
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

void WriteNumber(std::string& out, double n) {
    char buffer[32];
    // Whole numbers below 1e15 are written without fraction or exponent, so 3.0 becomes 3. The
    // rest get 17 significant digits, enough to read the same double back, though 0.1 appears as
    // 0.10000000000000001.
    if (n == std::floor(n) && std::fabs(n) < 1e15) {
        std::snprintf(buffer, sizeof buffer, "%.0f", n);
    } else {
        std::snprintf(buffer, sizeof buffer, "%.17g", n);
    }
    out += buffer;
}

// The opening bracket goes where the output stands, so `indent` applies only to the lines after
// it: children sit two spaces further in, and the closing bracket returns to `indent`. Empty
// containers stay on one line.
void Write(std::string& out, const JsonValue& value, int indent) {
    const std::string pad(static_cast<std::size_t>(indent + 2), ' ');
    const std::string close(static_cast<std::size_t>(indent), ' ');
    if (value.IsNull()) {
        out += "null";
    } else if (value.IsBool()) {
        out += value.AsBool() ? "true" : "false";
    } else if (value.IsNumber()) {
        WriteNumber(out, value.AsNumber());
    } else if (value.IsString()) {
        WriteString(out, value.AsString());
    } else if (value.IsArray()) {
        const auto& items = value.AsArray();
        if (items.empty()) {
            out += "[]";
            return;
        }
        out += "[\n";
        for (std::size_t i = 0; i < items.size(); ++i) {
            out += pad;
            Write(out, items[i], indent + 2);
            out += i + 1 < items.size() ? ",\n" : "\n";
        }
        out += close + "]";
    } else {
        const auto& members = value.AsObject();
        if (members.empty()) {
            out += "{}";
            return;
        }
        out += "{\n";
        for (std::size_t i = 0; i < members.size(); ++i) {
            out += pad;
            WriteString(out, members[i].first);
            out += ": ";
            Write(out, members[i].second, indent + 2);
            out += i + 1 < members.size() ? ",\n" : "\n";
        }
        out += close + "}";
    }
}

}  // namespace

JsonValue ParseJson(std::string_view text, std::size_t maxDepth) {
    return Parser(text, maxDepth).ParseDocument();
}

std::string WriteJson(const JsonValue& value) {
    std::string out;
    Write(out, value, 0);
    out += '\n';
    return out;
}

}  // namespace qm::document
