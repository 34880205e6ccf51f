/*
 * Wraps the shared export rendering in an HTML page. The format table hands the heading function
 * and the rich-text renderer to the code that walks the document, and the result becomes the body
 * of the page.
 */
#include "exchange/export_html.h"

#include "exchange/display_text.h"
#include "exchange/export_rendering.h"
#include "richtext/html.h"

namespace qm::exchange {
namespace {

std::string Heading(int level, std::string_view text) {
    // A level other than 1 becomes h2.
    const std::string tag = level == 1 ? "h1" : "h2";
    return '<' + tag + '>' + richtext::EscapeHtml(text) + "</" + tag + ">\n";
}

// A complete page titled `title` (one line of UTF-8).
std::string Page(std::string_view title, const std::string& body) {
    // The title is escaped here, but the body is inserted as it stands and must already be markup.
    return "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>" +
           richtext::EscapeHtml(title) + "</title>\n</head>\n<body>\n" + body +
           "</body>\n</html>\n";
}

constexpr ExportFormat kHtml{&Heading, &richtext::RenderHtml};

}  // namespace

std::string ExportHtml(const document::DocumentContents& contents, std::string_view title) {
    return Page(title, RenderContents(contents, kHtml));
}

std::string ArticleHtml(const document::ArticleValues& article) {
    return Page(DisplayTitle(article), RenderArticle(article, kHtml));
}

}  // namespace qm::exchange
