/*
 * Groups articles under the topics whose Category equals theirs exactly, and gathers the rest in
 * WithoutTopic. The outline holds pointers into the given contents, which must outlive it and stay
 * unmodified.
 */
#include "document/export_outline.h"

#include <map>
#include <string>

namespace qm::document {

ContentsOutline OutlineContents(const DocumentContents& contents) {
    std::map<std::string, std::vector<const ArticleValues*>> by_category;
    for (const ArticleValues& article : contents.Articles) {
        by_category[article.Category].push_back(&article);
    }
    ContentsOutline outline;
    // Groups are copied, not moved out, so two topics of the same Category both list its articles.
    for (const TopicValues& topic : contents.Topics) {
        const auto found = by_category.find(topic.Category);
        outline.Topics.push_back(TopicArticles{&topic, found == by_category.end()
                                                           ? std::vector<const ArticleValues*>()
                                                           : found->second});
    }
    for (const TopicValues& topic : contents.Topics) {
        by_category.erase(topic.Category);
    }
    // After the erasures the map holds only categories without a topic. Walking the contents
    // instead of the map keeps their original order.
    for (const ArticleValues& article : contents.Articles) {
        if (by_category.count(article.Category) != 0) {
            outline.WithoutTopic.push_back(&article);
        }
    }
    return outline;
}

}  // namespace qm::document
