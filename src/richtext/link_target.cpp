/*
 * Converts between HYPERLINK field instructions and plain link targets, and decides which targets
 * may become links. Parsing walks the instruction with one position that the small helpers advance
 * past what they read. ReadArgument undoes the backslashes that FormatHyperlinkInstruction adds,
 * so a change to one needs the matching change to the other. PercentEncodedTarget only rewrites
 * characters and does not look at the scheme; the check with IsSafeLinkTarget is a separate step
 * for the caller.
 */
#include "richtext/link_target.h"

#include <cctype>

#include "richtext/utf8.h"

namespace qm::richtext {
namespace {

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        // The casts matter: tolower is undefined for negative values, which bytes beyond ASCII
        // have where char is signed.
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           EqualsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

// Reads one argument: a quoted string, in which a backslash takes the next
// character literally, or a bare word up to the next blank.
std::string ReadArgument(std::string_view text, std::size_t& pos) {
    std::string argument;
    // Needs pos to be inside the text. In a bare word a backslash is an ordinary character; only
    // quoted strings unescape it.
    if (text[pos] != '"') {
        while (pos < text.size() && text[pos] != ' ') {
            argument += text[pos++];
        }
        return argument;
    }
    ++pos;
    while (pos < text.size() && text[pos] != '"') {
        if (text[pos] == '\\' && pos + 1 < text.size()) {
            ++pos;
        }
        argument += text[pos++];
    }
    // Steps over the closing quote. If there was none, pos ends one past the size, so callers must
    // compare it with < before using it.
    ++pos;
    return argument;
}

void SkipBlanks(std::string_view text, std::size_t& pos) {
    while (pos < text.size() && text[pos] == ' ') {
        ++pos;
    }
}

void CutToLimit(std::string& target) {
    if (target.size() <= kMaxLinkTargetLength) {
        return;
    }
    std::size_t end = kMaxLinkTargetLength;
    // Looks at the first byte to be dropped. If it continues a character, the cut moves back to
    // that character's start: a two-byte character at 2047 and 2048 is dropped whole and 2047
    // bytes remain.
    while (end > 0 && (static_cast<unsigned char>(target[end]) & 0xC0) == 0x80) {
        --end;
    }
    target.resize(end);
}

char32_t SwitchName(std::optional<char32_t> character) {
    // A broken sequence becomes the replacement character, which matches no known switch.
    const char32_t name = character.value_or(kReplacementCharacter);
    return name >= U'A' && name <= U'Z' ? name - U'A' + U'a' : name;
}

}  // namespace

std::optional<std::string> ParseHyperlinkInstruction(std::string_view instruction) {
    constexpr std::string_view kKeyword = "HYPERLINK";
    std::size_t pos = 0;
    SkipBlanks(instruction, pos);
    if (!StartsWithIgnoringCase(instruction.substr(pos), kKeyword)) {
        return std::nullopt;
    }
    pos += kKeyword.size();
    // The keyword has to end here: "HYPERLINKS" is another field, while a quote directly after the
    // keyword is accepted.
    if (pos < instruction.size() && instruction[pos] != ' ' && instruction[pos] != '"') {
        return std::nullopt;
    }
    std::optional<std::string> address;
    std::optional<std::string> location;
    for (SkipBlanks(instruction, pos); pos < instruction.size(); SkipBlanks(instruction, pos)) {
        if (instruction[pos] == '\\' && pos + 1 < instruction.size()) {
            // The switch name is a whole character: stepping over only the
            // first byte of a longer one would start the next argument
            // inside it.
            ++pos;
            const char32_t name = SwitchName(NextUtf8(instruction, pos));
            SkipBlanks(instruction, pos);
            // \l names a location inside the target; \o (tooltip) and \t
            // (target frame) take an argument that is not part of the address.
            if ((name == U'l' || name == U'o' || name == U't') && pos < instruction.size()) {
                std::string argument = ReadArgument(instruction, pos);
                // The argument is read for all three switches so that a tooltip or frame name is
                // not mistaken for the address. If \l is repeated, the last one counts.
                if (name == U'l') {
                    location = std::move(argument);
                }
            }
            continue;
        }
        std::string argument = ReadArgument(instruction, pos);
        // Only the first argument outside a switch is the address; later ones are read and
        // dropped.
        if (!address) {
            address = std::move(argument);
        }
    }
    std::string target = address.value_or("");
    // With a location alone the target is an anchor: \l "part" gives "#part".
    if (location && !location->empty()) {
        target += '#';
        target += *location;
    }
    if (target.empty()) {
        return std::nullopt;
    }
    // Cut after joining, so the limit covers address and location together.
    CutToLimit(target);
    return target;
}

std::string FormatHyperlinkInstruction(std::string_view target) {
    std::string instruction = "HYPERLINK \"";
    for (const char c : target) {
        // Without the backslash a quote in the target would end the string early on reading. A
        // location stays in the address: "#part" is written without \l and still reads back as
        // "#part".
        if (c == '"' || c == '\\') {
            instruction += '\\';
        }
        instruction += c;
    }
    instruction += '"';
    return instruction;
}

std::string PercentEncodedTarget(std::string_view target) {
    constexpr char kHex[] = "0123456789ABCDEF";
    constexpr std::string_view kLeftOut = "\"<>\\^`{|}";
    std::string encoded;
    encoded.reserve(target.size());
    for (const char c : target) {
        const auto byte = static_cast<unsigned char>(c);
        // Leaving '%' alone keeps a target that is already encoded from being encoded twice. A
        // blank, 0x20, splits into the digits 2 and 0 and becomes "%20".
        if (byte <= 0x20 || byte >= 0x7F || kLeftOut.find(c) != std::string_view::npos) {
            encoded += '%';
            encoded += kHex[byte >> 4];
            encoded += kHex[byte & 0x0F];
        } else {
            encoded += c;
        }
    }
    return encoded;
}

bool IsExternalAddress(std::string_view target) {
    for (const std::string_view scheme : {"http://", "https://", "mailto:", "ftp://"}) {
        if (StartsWithIgnoringCase(target, scheme)) {
            return true;
        }
    }
    return false;
}

bool IsSafeLinkTarget(std::string_view target) {
    // An empty target fails both tests.
    return IsExternalAddress(target) || target.starts_with('#');
}

}  // namespace qm::richtext
