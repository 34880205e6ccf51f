#include "exchange/export_rendering.h"

#include <optional>

#include "exchange/display_text.h"
#include "exchange/export_outline.h"
#include "richtext/reader.h"

namespace qm::exchange {
namespace {

richtext::Paragraph Line(std::string label, std::string value, std::optional<std::string> link) {
    richtext::Paragraph paragraph;
    paragraph.runs.push_back(richtext::Run{std::move(label), {}, std::nullopt});
    paragraph.runs.push_back(richtext::Run{std::move(value), {}, std::move(link)});
    return paragraph;
}

richtext::Document Details(const document::ArticleValues& article, bool with_topic) {
    richtext::Document details;
    if (with_topic) {
        details.paragraphs.push_back(Line("Topic: ", DisplayLine(article.Category), std::nullopt));
    }
    if (!article.Source.empty()) {
        details.paragraphs.push_back(Line("Source: ", DisplayLine(article.Source), std::nullopt));
    }
    if (!article.SourceURL.empty()) {
        std::string url = DisplayLine(article.SourceURL);
        details.paragraphs.push_back(Line("URL: ", url, url));
    }
    return details;
}

void RenderArticle(std::string& out, const document::ArticleValues& article,
                   const ExportFormat& format, int level, bool with_topic) {
    out += format.Heading(level, DisplayTitle(article));
    out += '\n';
    const richtext::Document details = Details(article, with_topic);
    if (!details.paragraphs.empty()) {
        out += format.RichText(details);
        out += '\n';
    }
    if (article.Item && !article.Item->empty()) {
        out += format.RichText(richtext::ReadRtf(*article.Item));
        out += '\n';
    }
}

}  // namespace

std::string RenderContents(const document::DocumentContents& contents, const ExportFormat& format) {
    const ContentsOutline outline = OutlineContents(contents);
    std::string out;
    for (const TopicArticles& topic : outline.Topics) {
        out += format.Heading(1, DisplayLine(topic.Topic->Category));
        out += '\n';
        for (const document::ArticleValues* article : topic.Articles) {
            RenderArticle(out, *article, format, 2, false);
        }
    }
    if (!outline.WithoutTopic.empty()) {
        out += format.Heading(1, "Articles without a topic");
        out += '\n';
        for (const document::ArticleValues* article : outline.WithoutTopic) {
            RenderArticle(out, *article, format, 2, false);
        }
    }
    return out;
}

std::string RenderArticle(const document::ArticleValues& article, const ExportFormat& format) {
    std::string out;
    RenderArticle(out, article, format, 1, true);
    return out;
}

}  // namespace qm::exchange
