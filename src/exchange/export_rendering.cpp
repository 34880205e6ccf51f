/*
 * Lays out a whole document or a single article for any export format. The outline is flattened
 * into a list of blocks, each a finished heading or a pointer to an article, and the blocks are
 * then rendered and appended to the output. The format's two functions supply the markup; what
 * appears, and in which order, is decided here.
 */
#include "exchange/export_rendering.h"

#include <optional>
#include <span>
#include <vector>

#include "exchange/display_text.h"
#include "exchange/export_outline.h"
#include "exchange/parallel_render.h"
#include "richtext/reader.h"

namespace qm::exchange {
namespace {

richtext::Paragraph Line(std::string label, std::string value, std::optional<std::string> link) {
    richtext::Paragraph paragraph;
    // The label is a run of its own so that a link covers the value alone.
    paragraph.runs.push_back(richtext::Run{std::move(label), {}, std::nullopt});
    paragraph.runs.push_back(richtext::Run{std::move(value), {}, std::move(link)});
    return paragraph;
}

// The topic line is for an article shown alone; in a whole document the heading above already
// names the topic. An empty source or address gets no line.
richtext::Document Details(const document::ArticleValues& article, bool with_topic) {
    richtext::Document details;
    if (with_topic) {
        details.blocks.emplace_back(Line("Topic: ", DisplayLine(article.Category), std::nullopt));
    }
    if (!article.Source.empty()) {
        details.blocks.emplace_back(Line("Source: ", DisplayLine(article.Source), std::nullopt));
    }
    if (!article.SourceURL.empty()) {
        std::string url = DisplayLine(article.SourceURL);
        // The address serves as both the visible text and the link target.
        details.blocks.emplace_back(Line("URL: ", url, url));
    }
    return details;
}

void RenderArticle(std::string& out, const document::ArticleValues& article,
                   const ExportFormat& format, int level, bool with_topic) {
    out += format.Heading(level, DisplayTitle(article));
    // Follows the newline that ends the heading, which makes the blank line between blocks.
    out += '\n';
    const richtext::Document details = Details(article, with_topic);
    if (!details.blocks.empty()) {
        out += format.RichText(details);
        out += '\n';
    }
    // An absent body and an empty one are treated alike: nothing is added after the details.
    if (article.Item && !article.Item->empty()) {
        out += format.RichText(richtext::ReadRtf(*article.Item));
        out += '\n';
    }
}

}  // namespace

std::string RenderContents(const document::DocumentContents& contents, const ExportFormat& format) {
    // The page in order: topic headings, each followed by its articles.
    struct Block {
        std::string heading;
        // Null marks a heading block; otherwise `heading` stays empty and the article is rendered
        // later.
        const document::ArticleValues* article = nullptr;
    };
    const ContentsOutline outline = OutlineContents(contents);
    std::vector<Block> blocks;
    // Room for each topic heading, each article once, and the extra heading for articles without a
    // topic.
    blocks.reserve(outline.Topics.size() + contents.Articles.size() + 1);
    const auto add_topic = [&](const std::string& heading,
                               const std::vector<const document::ArticleValues*>& articles) {
        blocks.push_back(Block{format.Heading(1, heading) + '\n'});
        for (const document::ArticleValues* article : articles) {
            blocks.push_back(Block{{}, article});
        }
    };
    for (const TopicArticles& topic : outline.Topics) {
        add_topic(DisplayLine(topic.Topic->Category), topic.Articles);
    }
    if (!outline.WithoutTopic.empty()) {
        add_topic("Articles without a topic", outline.WithoutTopic);
    }
    std::string out;
    // The callback builds a string of its own and does not touch `out`, so no block depends on
    // another having been rendered.
    AppendRendered(out, std::span<const Block>(blocks), [&format](const Block& block) {
        if (block.article == nullptr) {
            return block.heading;
        }
        std::string article;
        RenderArticle(article, *block.article, format, 2, false);
        return article;
    });
    return out;
}

std::string RenderArticle(const document::ArticleValues& article, const ExportFormat& format) {
    std::string out;
    RenderArticle(out, article, format, 1, true);
    return out;
}

}  // namespace qm::exchange
