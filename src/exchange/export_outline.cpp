/*
 * Assigns each article to the first topic that bears its category, by grouping article pointers by
 * name and handing each group out once.
 */
#include "exchange/export_outline.h"

#include <map>
#include <string_view>

namespace qm::exchange {

ContentsOutline OutlineContents(const document::DocumentContents& contents) {
    // The keys are views of the articles' own strings, so grouping copies no text.
    std::map<std::string_view, std::vector<const document::ArticleValues*>> by_category;
    for (const document::ArticleValues& article : contents.Articles) {
        by_category[article.Category].push_back(&article);
    }
    ContentsOutline outline;
    for (const document::TopicValues& topic : contents.Topics) {
        TopicArticles& entry = outline.Topics.emplace_back(TopicArticles{&topic, {}});
        if (const auto found = by_category.find(topic.Category); found != by_category.end()) {
            entry.Articles = std::move(found->second);
            // Removing the group leaves a later topic of the same name empty.
            by_category.erase(found);
        }
    }
    // What is left, no topic names.
    for (const document::ArticleValues& article : contents.Articles) {
        // Walks the contents again instead of the map, whose order is by name, to keep document
        // order.
        if (by_category.count(article.Category) != 0) {
            outline.WithoutTopic.push_back(&article);
        }
    }
    return outline;
}

}  // namespace qm::exchange
