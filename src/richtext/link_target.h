#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qm::richtext {

// Link targets are capped so that a hostile body cannot make every run of a
// link carry a huge copy; real addresses are far shorter.
inline constexpr std::size_t kMaxLinkTargetLength = 2048;

// The target of a HYPERLINK field instruction such as `HYPERLINK "http://x"`
// or `HYPERLINK "file" \l "part"` (a location comes back as "file#part");
// empty for any other field or an empty target. The instruction is UTF-8
// text and the target is cut from it on character boundaries only, so a
// valid instruction gives a valid target. Targets are cut to
// kMaxLinkTargetLength bytes on a character boundary.
std::optional<std::string> ParseHyperlinkInstruction(std::string_view instruction);

// The instruction that ParseHyperlinkInstruction reads back as `target`.
std::string FormatHyperlinkInstruction(std::string_view target);

// The target as a URL may carry it: blanks, control characters, bytes
// beyond ASCII (the UTF-8 of other characters) and the characters URLs
// leave out ("<>\"\\^`{|}) as %XX; all else, '%' included, stays.
std::string PercentEncodedTarget(std::string_view target);

// Whether the target is an address the desktop may be asked to open: a web
// (http, https), ftp or mail address. Anything else (local files, script or
// data URLs, programs) is not handed on.
bool IsExternalAddress(std::string_view target);

// Whether a renderer may turn the target into a live link: an external
// address or an in-document anchor. Anything else is shown as plain text.
bool IsSafeLinkTarget(std::string_view target);

}  // namespace qm::richtext
