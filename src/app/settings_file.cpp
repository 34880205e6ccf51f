/*
 * Parses settings text into sections and writes sections out as text. ParseSettings cuts the text
 * into lines and hands those below a section heading to ParseValue, which calls ReadQuoted on both
 * sides of an equals sign; FormatSettings produces the same form through WriteQuoted. The escapes
 * in ReadQuoted and WriteQuoted have to match. Parsing does not fail as a whole: a line that does
 * not fit is dropped and the rest goes on.
 */
#include "app/settings_file.h"

#include <optional>

namespace qm::app {
namespace {

constexpr std::string_view kHeader = "; Quillmere settings\n";

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Reads a quoted string starting at `pos`; nothing when it is malformed.
std::optional<std::string> ReadQuoted(std::string_view line, std::size_t& pos) {
    // On success pos ends up just past the closing quote, which lets ParseValue check what comes
    // next.
    if (pos >= line.size() || line[pos] != '"')
        return std::nullopt;
    std::string text;
    for (++pos; pos < line.size(); ++pos) {
        const char c = line[pos];
        if (c == '"') {
            ++pos;
            return text;
        }
        if (c != '\\') {
            text += c;
            continue;
        }
        if (++pos >= line.size())
            return std::nullopt;
        if (line[pos] == '"' || line[pos] == '\\') {
            // Both digits must lie within the line. For \x0A they are 0 and 10, which gives byte 0
            // * 16 + 10 = 10, a line feed.
            text += line[pos];
        } else if (line[pos] == 'x' && pos + 2 < line.size() && HexDigit(line[pos + 1]) >= 0 &&
                   HexDigit(line[pos + 2]) >= 0) {
            text += static_cast<char>(HexDigit(line[pos + 1]) * 16 + HexDigit(line[pos + 2]));
            pos += 2;
        } else {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

void WriteQuoted(std::string& out, std::string_view text) {
    constexpr char kHex[] = "0123456789ABCDEF";
    out += '"';
    for (const char c : text) {
        // Unsigned, since bytes from 0x80 up may be negative as char and would then count as
        // control bytes; they are written as they are.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte == 0x7F) {
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        } else {
            out += c;
        }
    }
    out += '"';
}

std::optional<std::pair<std::string, std::string>> ParseValue(std::string_view line) {
    std::size_t pos = 0;
    std::optional<std::string> name = ReadQuoted(line, pos);
    if (!name || pos >= line.size() || line[pos] != '=')
        return std::nullopt;
    ++pos;
    std::optional<std::string> value = ReadQuoted(line, pos);
    // Anything left after the second closing quote, even a space, spoils the line.
    if (!value || pos != line.size())
        return std::nullopt;
    return std::pair{std::move(*name), std::move(*value)};
}

}  // namespace

std::vector<TSettingsSection> ParseSettings(std::string_view text) {
    std::vector<TSettingsSection> sections;
    TSettingsSection* current = nullptr;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            sections.push_back({std::string(line.substr(1, line.size() - 2)), {}});
            // Taken afresh after each push_back, which may move the sections and leave an older
            // pointer dangling.
            current = &sections.back();
        } else if (current) {
            if (auto value = ParseValue(line))
                current->Values.push_back(std::move(*value));
        }
    }
    return sections;
}

std::string FormatSettings(const std::vector<TSettingsSection>& sections) {
    std::string out(kHeader);
    for (const TSettingsSection& section : sections) {
        out += '\n';
        out += '[';
        out += section.Path;
        out += "]\n";
        for (const auto& [name, value] : section.Values) {
            WriteQuoted(out, name);
            out += '=';
            WriteQuoted(out, value);
            out += '\n';
        }
    }
    return out;
}

}  // namespace qm::app
