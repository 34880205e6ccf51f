#include "exchange/export_markdown.h"

#include "exchange/export_rendering.h"
#include "richtext/markdown.h"

namespace qm::exchange {
namespace {

std::string Heading(int level, std::string_view text) {
    // The rich-text renderer escapes whatever the text could be mistaken for
    // as markup; its paragraph is one line here.
    richtext::Paragraph paragraph;
    paragraph.runs.push_back(richtext::Run{std::string(text), {}, std::nullopt});
    const richtext::Document line{{std::move(paragraph)}};
    std::string escaped = richtext::RenderMarkdown(line);
    while (!escaped.empty() && escaped.back() == '\n') {
        escaped.pop_back();
    }
    // A heading drops a closing run of '#' that follows a blank (or is all
    // there is), so a title such as "Issue #" would lose its end.
    const std::size_t run = escaped.find_last_not_of('#') + 1;
    if (run < escaped.size() && (run == 0 || escaped[run - 1] == ' ' || escaped[run - 1] == '\t')) {
        escaped.insert(run, 1, '\\');
    }
    return std::string(static_cast<std::size_t>(level), '#') + ' ' + escaped + '\n';
}

}  // namespace

std::string ExportMarkdown(const document::DocumentContents& contents) {
    return RenderContents(contents, ExportFormat{&Heading, &richtext::RenderMarkdown});
}

std::string ArticleMarkdown(const document::ArticleValues& article) {
    return RenderArticle(article, ExportFormat{&Heading, &richtext::RenderMarkdown});
}

}  // namespace qm::exchange
