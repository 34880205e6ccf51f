#pragma once

#include <string_view>

#include "richtext/document.h"

namespace qm::richtext {

// Tables nest at most this deep in what ReadRtf gives (a table in the body
// itself is 1 deep); content marked deeper is kept at this depth.
inline constexpr int kMaxTableDepth = 32;

// Whether a stored body is RTF; anything else is plain text.
bool IsRtf(std::string_view body);

// Reads a stored article body. RTF is read as the Windows rich-edit control
// and word processors write it, tables and nested tables included, and
// whatever the model does not hold (pictures, objects, style sheets, unknown
// destinations, the plain fallback of nested tables) is skipped. Any other body is plain
// Windows-1252 text with one paragraph per line.
//
// Never fails and never trusts the input: damaged RTF gives what could be
// read, the content of groups nested more than 256 deep is dropped, and
// memory stays proportional to the input. Like the control, a paragraph
// keeps at most 32 tab stops and a font name at most 31 characters; font
// sizes are capped at 1638 points and link targets at kMaxLinkTargetLength
// bytes, and a link changes its look at most 64 times.
Document ReadRtf(std::string_view body);

}  // namespace qm::richtext
