/*
 * Lays out a whole document once for different output formats: the code here decides the order of
 * headings, details and bodies, and the ExportFormat passed in turns each piece into text. Topics
 * become level 1 and articles level 2, and each piece is followed by a line break. Details and
 * stored bodies both go through the format as rich-text documents.
 */
#include "document/export_rendering.h"

#include <optional>

#include "document/display_text.h"
#include "document/export_outline.h"
#include "richtext/reader.h"

namespace qm::document {
namespace {

// Two runs, so that a link covers the value and not its label.
richtext::Paragraph Line(std::string label, std::string value, std::optional<std::string> link) {
    richtext::Paragraph paragraph;
    paragraph.runs.push_back(richtext::Run{std::move(label), {}, std::nullopt});
    paragraph.runs.push_back(richtext::Run{std::move(value), {}, std::move(link)});
    return paragraph;
}

richtext::Document Details(const ArticleValues& article) {
    richtext::Document details;
    if (!article.Source.empty()) {
        details.blocks.emplace_back(Line("Source: ", DisplayLine(article.Source), std::nullopt));
    }
    if (!article.SourceURL.empty()) {
        std::string url = DisplayLine(article.SourceURL);
        // The same cleaned-up line serves as the visible text and as the link target.
        details.blocks.emplace_back(Line("URL: ", url, url));
    }
    return details;
}

void RenderArticle(std::string& out, const ArticleValues& article, const ExportFormat& format) {
    out += format.Heading(2, article.Title.empty() ? "(untitled)" : DisplayLine(article.Title));
    out += '\n';
    const richtext::Document details = Details(article);
    // An article with neither Source nor URL adds nothing here, not even the line break.
    if (!details.blocks.empty()) {
        out += format.RichText(details);
        out += '\n';
    }
    // Item may be missing or present but empty; either way the article ends after its details.
    if (article.Item && !article.Item->empty()) {
        out += format.RichText(richtext::ReadRtf(*article.Item));
        out += '\n';
    }
}

}  // namespace

std::string RenderContents(const DocumentContents& contents, const ExportFormat& format) {
    const ContentsOutline outline = OutlineContents(contents);
    std::string out;
    for (const TopicArticles& topic : outline.Topics) {
        out += format.Heading(1, DisplayLine(topic.Topic->Category));
        out += '\n';
        for (const ArticleValues* article : topic.Articles) {
            RenderArticle(out, *article, format);
        }
    }
    // The extra heading appears only when some article's category matches no topic.
    if (!outline.WithoutTopic.empty()) {
        out += format.Heading(1, "Articles without a topic");
        out += '\n';
        for (const ArticleValues* article : outline.WithoutTopic) {
            RenderArticle(out, *article, format);
        }
    }
    return out;
}

}  // namespace qm::document
