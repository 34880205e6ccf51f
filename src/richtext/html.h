#pragma once

#include <string>
#include <string_view>

#include "richtext/document.h"

namespace qm::richtext {

// An HTML fragment: a <p> per paragraph, or <li> inside <ul>/<ol> for list
// items, with alignment, indents and spacing as inline styles; runs carry
// font, size and colour as inline styles and <b>, <i>, <u>, <s> for the rest.
// Links become <a> only for web, mail and ftp addresses and anchors. Tables
// become <table>, nested ones inside their cell, with merged cells spanning
// and cell borders as inline styles. All text is escaped; blanks and tabs
// are kept (white-space: pre-wrap). Hidden text is left out.
std::string RenderHtml(const Document& document);

// UTF-8 text escaped for HTML element content and quoted attribute values.
std::string EscapeHtml(std::string_view text);

}  // namespace qm::richtext
