/*
 * Finds topics and articles by moving the cursors of the open tables, leaving the wanted record
 * current for the caller to work on. Names are compared as stored code-page bytes, so text from
 * the command line has to pass through TopicArgument first.
 */
#include "cli/record_selection.h"

#include <charconv>

#include "cli/arguments.h"
#include "cli/command.h"
#include "document/document_schema.h"
#include "exchange/display_text.h"
#include "richtext/cp1252.h"
#include "table/field.h"

namespace qm::cli {
namespace {

// Stops on the first match. When it returns false the cursor has run to the end, and there is no
// record to use.
bool GoToRecord(table::TEngineTable& table, std::string_view field, auto matches) {
    for (table.First(); !table.Eof(); table.Next()) {
        if (matches(table.FieldByName(field)))
            return true;
    }
    return false;
}

bool GoToArticle(document::TDocumentCore& core, std::int32_t id) {
    return GoToRecord(core.TableMain, document::kFieldID,
                      [id](const table::TField& field) { return field.AsInteger() == id; });
}

bool IsNamed(const table::TField& field, std::string_view category) {
    return field.AsString() == category;
}

NotFound NoSuchTopic(std::string_view category) {
    return NotFound("no topic named '" + exchange::DisplayLine(category) + "'");
}

}  // namespace

std::string TopicArgument(const std::string& utf8) {
    // A name the code page cannot hold cannot be a stored one, so it is reported like any missing
    // topic.
    const std::optional<std::string> stored = richtext::Utf8ToCp1252(utf8);
    if (!stored) {
        throw NotFound("no topic named '" + utf8 + "'");
    }
    return *stored;
}

void RequireTopic(document::TDocumentCore& core, std::string_view category) {
    if (TopicsNamed(core, category) == 0) {
        throw NoSuchTopic(category);
    }
}

void SelectTopic(document::TDocumentCore& core, std::string_view category) {
    if (!GoToRecord(core.TableIndex, document::kFieldCategory,
                    [category](const table::TField& field) { return IsNamed(field, category); })) {
        throw NoSuchTopic(category);
    }
}

// Leaves the cursor past the last topic, so SelectTopic has to come after a count, not before it.
int TopicsNamed(document::TDocumentCore& core, std::string_view category) {
    int count = 0;
    table::TEngineTable& topics = core.TableIndex;
    for (topics.First(); !topics.Eof(); topics.Next()) {
        count += IsNamed(topics.FieldByName(document::kFieldCategory), category) ? 1 : 0;
    }
    return count;
}

std::int32_t ParseRecordId(std::string_view text) {
    std::int32_t id = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
    // from_chars stops at the first character that does not fit, hence the test of `end`: "12a" is
    // refused, as are "", "0", "-3" and numbers beyond 32 bits.
    if (error != std::errc() || end != text.data() + text.size() || id <= 0) {
        throw UsageError("'" + std::string(text) + "' is not a record id (a positive number)");
    }
    return id;
}

// Returns nullptr when the article was reached through its topic. Otherwise the caller must keep
// the returned object while it works on the article.
std::unique_ptr<document::TAllArticles> SelectArticle(document::TDocumentCore& core,
                                                      std::int32_t id) {
    std::string category;
    {
        // Lives only in this block, so the view of all articles is gone before a topic is
        // selected.
        const document::TAllArticles all(core);
        if (!GoToArticle(core, id))
            throw NotFound("no article with id " + std::to_string(id));
        category = core.TableMain.FieldByName(document::kFieldCategory).AsString();
    }
    // Without this test SelectTopic would throw for an article whose topic does not exist.
    if (TopicsNamed(core, category) > 0) {
        SelectTopic(core, category);
        if (GoToArticle(core, id))
            return nullptr;
    }
    auto all = std::make_unique<document::TAllArticles>(core);
    GoToArticle(core, id);
    return all;
}

}  // namespace qm::cli
