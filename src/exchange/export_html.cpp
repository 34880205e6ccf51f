#include "exchange/export_html.h"

#include "exchange/export_rendering.h"
#include "richtext/html.h"

namespace qm::exchange {
namespace {

constexpr const char* kPageStart =
    "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>Articles</title>\n"
    "</head>\n<body>\n";
constexpr const char* kPageEnd = "</body>\n</html>\n";

std::string Heading(int level, std::string_view text) {
    const std::string tag = level == 1 ? "h1" : "h2";
    return '<' + tag + '>' + richtext::EscapeHtml(text) + "</" + tag + ">\n";
}

}  // namespace

std::string ExportHtml(const document::DocumentContents& contents) {
    return kPageStart + RenderContents(contents, ExportFormat{&Heading, &richtext::RenderHtml}) +
           kPageEnd;
}

}  // namespace qm::exchange
