#include "exchange/export_outline.h"

#include <map>
#include <string>

namespace qm::exchange {

ContentsOutline OutlineContents(const document::DocumentContents& contents) {
    std::map<std::string, std::vector<const document::ArticleValues*>> by_category;
    for (const document::ArticleValues& article : contents.Articles) {
        by_category[article.Category].push_back(&article);
    }
    ContentsOutline outline;
    for (const document::TopicValues& topic : contents.Topics) {
        const auto found = by_category.find(topic.Category);
        outline.Topics.push_back(TopicArticles{
            &topic, found == by_category.end() ? std::vector<const document::ArticleValues*>()
                                               : found->second});
    }
    for (const document::TopicValues& topic : contents.Topics) {
        by_category.erase(topic.Category);
    }
    for (const document::ArticleValues& article : contents.Articles) {
        if (by_category.count(article.Category) != 0) {
            outline.WithoutTopic.push_back(&article);
        }
    }
    return outline;
}

}  // namespace qm::exchange
