/*
 * Builds the search entries of all stored articles. The records are first read one after another
 * through a cloned cursor; converting them is then shared out among threads, each filling its own
 * part of a result sized beforehand.
 */
#include "document/search_entries.h"

#include <algorithm>
#include <future>
#include <thread>

#include "document/stored_articles.h"
#include "richtext/cp1252.h"
#include "search/body_text.h"

namespace qm::document {
namespace {

using richtext::Cp1252ToUtf8;

// Fills the half-open range from begin to end. Ranges of different threads must not overlap, as
// nothing is locked.
void FillEntries(const std::vector<ArticleValues>& articles, std::size_t begin, std::size_t end,
                 std::vector<search::TSearchEntry>& entries) {
    for (std::size_t i = begin; i < end; ++i)
        entries[i] = SearchEntryOf(articles[i]);
}

}  // namespace

search::TSearchEntry SearchEntryOf(const ArticleValues& values) {
    return {values.ID,
            Cp1252ToUtf8(values.Category),
            Cp1252ToUtf8(values.Title),
            Cp1252ToUtf8(values.Source),
            Cp1252ToUtf8(values.SourceURL),
            values.Item ? search::BodyText(*values.Item) : std::string()};
}

std::vector<search::TSearchEntry> ReadSearchEntries(table::TEngineTable& articles) {
    std::vector<ArticleValues> stored;
    {
        // A cursor of its own leaves the table's position, its range and an
        // edit in progress as they are.
        const std::unique_ptr<engine::TDataCursor> cursor = articles.Cursor().CloneCursor();
        ForEachStoredArticle(
            *cursor, [&](ArticleValues&& article) { stored.push_back(std::move(article)); });
    }
    // Reading the rich text is most of the work; it shares nothing.
    std::vector<search::TSearchEntry> entries(stored.size());
    // hardware_concurrency may return 0, hence the lower bound.
    const std::size_t workers = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 8);
    // Rounded up so that no article is left over: 10 articles and 4 workers give shares of 3, 3, 3
    // and 1.
    const std::size_t share = (stored.size() + workers - 1) / workers;
    // Declared after the vectors the threads use, so if something throws, these futures wait for
    // their threads before the vectors go.
    std::vector<std::future<void>> others;
    for (std::size_t worker = 1; worker < workers && worker * share < stored.size(); ++worker) {
        const std::size_t begin = worker * share;
        const std::size_t end = std::min(stored.size(), begin + share);
        others.push_back(std::async(std::launch::async, FillEntries, std::cref(stored), begin, end,
                                    std::ref(entries)));
    }
    FillEntries(stored, 0, std::min(share, stored.size()), entries);
    // get also passes on an exception thrown in a thread.
    for (std::future<void>& other : others)
        other.get();
    return entries;
}

}  // namespace qm::document
