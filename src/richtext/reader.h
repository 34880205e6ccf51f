#pragma once

#include <string_view>

#include "richtext/document.h"

namespace qm::richtext {

// Whether a stored body is RTF; anything else is plain text.
bool IsRtf(std::string_view body);

// Reads a stored article body. RTF is read as the Windows rich-edit control
// writes it and whatever the model does not hold (pictures, objects, style
// sheets, unknown destinations) is skipped. Any other body is plain
// Windows-1252 text with one paragraph per line.
//
// Never fails and never trusts the input: damaged RTF gives what could be
// read, groups nested deeper than the control allows are dropped, and memory
// stays proportional to the input (a paragraph keeps at most 32 tab stops,
// font names at most 31 characters, like the control).
Document ReadRtf(std::string_view body);

}  // namespace qm::richtext
