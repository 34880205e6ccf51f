/*
 * Prepares stored field values and record ids for messages and headings, replacing control bytes
 * before the text is converted to UTF-8.
 */
#include "exchange/display_text.h"

#include "richtext/cp1252.h"

namespace qm::exchange {
namespace {

bool IsControl(unsigned char byte) {
    return byte < 0x20 || byte == 0x7F || byte == 0x81 || byte == 0x8D || byte == 0x8F ||
           byte == 0x90 || byte == 0x9D;
}

}  // namespace

std::string DisplayLine(std::string_view stored) {
    std::string visible(stored);
    // Done on the stored bytes, where a control is one byte; in UTF-8 a C1 control takes two, and
    // a bytewise test would no longer work.
    for (char& c : visible) {
        if (IsControl(static_cast<unsigned char>(c))) {
            c = ' ';
        }
    }
    return richtext::Cp1252ToUtf8(visible);
}

std::string IdList(const std::vector<std::int32_t>& ids, std::size_t shown) {
    std::string list;
    // Ids 4, 7, 9 with `shown` 2 give "4, 7, ...".
    for (std::size_t i = 0; i < ids.size() && i < shown; ++i) {
        if (i > 0) {
            list += ", ";
        }
        list += std::to_string(ids[i]);
    }
    if (ids.size() > shown) {
        list += ", ...";
    }
    return list;
}

std::string DisplayTitle(const document::ArticleValues& article) {
    return article.Title.empty() ? "(untitled)" : DisplayLine(article.Title);
}

}  // namespace qm::exchange
