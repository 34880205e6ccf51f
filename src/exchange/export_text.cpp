/*
 * Supplies the plain-text format for the shared export rendering, with headings underlined to
 * their own length.
 */
#include "exchange/export_text.h"

#include "exchange/export_rendering.h"
#include "richtext/plain_text.h"

namespace qm::exchange {
namespace {

std::size_t CharacterCount(std::string_view utf8) {
    std::size_t count = 0;
    for (const char c : utf8) {
        // Skips UTF-8 continuation bytes (binary 10xxxxxx), so a two-byte "é" counts once and the
        // underline is not longer than the title.
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    }
    return count;
}

std::string Heading(int level, std::string_view text) {
    return std::string(text) + '\n' + std::string(CharacterCount(text), level == 1 ? '=' : '-') +
           '\n';
}

}  // namespace

std::string ExportText(const document::DocumentContents& contents) {
    return RenderContents(contents, ExportFormat{&Heading, &richtext::RenderPlainText});
}

std::string ArticleText(const document::ArticleValues& article) {
    return RenderArticle(article, ExportFormat{&Heading, &richtext::RenderPlainText});
}

}  // namespace qm::exchange
