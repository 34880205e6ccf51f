/*
 * Cuts lines off the front of the text, collects a paragraph for each and hands the whole document
 * to the RTF writer.
 */
#include "exchange/text_body.h"

#include "richtext/document.h"
#include "richtext/writer.h"

namespace qm::exchange {

std::string RtfFromPlainText(std::string_view utf8) {
    richtext::Document document;
    while (!utf8.empty()) {
        const std::size_t end = utf8.find('\n');
        std::string_view line = utf8.substr(0, end);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        richtext::Paragraph paragraph;
        // A blank line keeps its paragraph, only without runs: "a\n\nb" gives three.
        if (!line.empty()) {
            paragraph.runs.push_back(richtext::Run{std::string(line), {}, std::nullopt});
        }
        document.blocks.emplace_back(std::move(paragraph));
        utf8 = end == utf8.npos ? std::string_view() : utf8.substr(end + 1);
    }
    return richtext::WriteRtf(document);
}

}  // namespace qm::exchange
