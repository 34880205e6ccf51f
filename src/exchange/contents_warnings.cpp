/*
 * Collects advice lines about a document whose topics and articles do not pair up one to one by
 * name. One pass groups topic ids by name; the groups then give the shared names, and looking up
 * each article's category in them gives the articles without a topic.
 */
#include "exchange/contents_warnings.h"

#include <map>
#include <set>

#include "exchange/display_text.h"

namespace qm::exchange {
namespace {

// Enough ids to find the records by; the count says how many there are.
constexpr std::size_t kIdsShown = 10;

std::string Ids(const std::vector<std::int32_t>& ids) {
    std::string text = ids.size() == 1 ? "id " : "ids ";
    text += IdList(ids, kIdsShown);
    return text;
}

}  // namespace

std::vector<std::string> ContentsWarnings(const document::DocumentContents& contents) {
    std::vector<std::string> warnings;
    std::map<std::string, std::vector<std::int32_t>> topic_ids;
    // The map iterates in sorted order, so the names are also kept in the order they first appear,
    // which is the order of the warnings. The pointers refer to strings in the contents, not to
    // map keys.
    std::vector<const std::string*> names_in_order;
    for (const document::TopicValues& topic : contents.Topics) {
        std::vector<std::int32_t>& ids = topic_ids[topic.Category];
        // An empty list means the lookup has just created the entry, so this is the name's first
        // topic.
        if (ids.empty()) {
            names_in_order.push_back(&topic.Category);
        }
        ids.push_back(topic.ID);
    }
    for (const std::string* name : names_in_order) {
        const std::vector<std::int32_t>& ids = topic_ids[*name];
        if (ids.size() > 1) {
            warnings.push_back(std::to_string(ids.size()) + " topics are named '" +
                               DisplayLine(*name) + "' (" + Ids(ids) +
                               "); they share their articles");
        }
    }
    std::vector<std::int32_t> without_topic;
    for (const document::ArticleValues& article : contents.Articles) {
        // Looked up with count, since operator[] would add the missing name as a topic.
        if (topic_ids.count(article.Category) == 0) {
            without_topic.push_back(article.ID);
        }
    }
    if (!without_topic.empty()) {
        warnings.push_back(std::to_string(without_topic.size()) +
                           (without_topic.size() == 1 ? " article belongs" : " articles belong") +
                           " to no topic (" + Ids(without_topic) +
                           "); the program does not show them, 'qmr move-article' gives them one");
    }
    return warnings;
}

}  // namespace qm::exchange
