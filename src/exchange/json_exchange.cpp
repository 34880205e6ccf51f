/*
 * Writes topics and articles as JSON and reads them back into document contents. Export converts
 * the stored Windows-1252 bytes to UTF-8 and appends one record at a time to the output. Import
 * parses the whole text first, then passes each array element through a reader that checks types,
 * encodes the values and puts the record's name in front of any complaint. A failure throws, so
 * the caller gets complete contents or none.
 */
#include "exchange/json_exchange.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <stdexcept>
#include <utility>

#include "document/document_schema.h"
#include "exchange/field_value.h"
#include "exchange/parallel_render.h"
#include "exchange/text_body.h"
#include "richtext/cp1252.h"
#include "richtext/plain_text.h"
#include "richtext/reader.h"

namespace qm::exchange {
namespace {

using Json = nlohmann::ordered_json;
using richtext::Cp1252ToUtf8;

Json TopicRecord(const document::TopicValues& topic) {
    // The ordered JSON type writes members in the order they are assigned, so these lines fix the
    // layout of the file.
    Json record = Json::object();
    record["id"] = topic.ID;
    record["category"] = Cp1252ToUtf8(topic.Category);
    record["language"] = Cp1252ToUtf8(topic.Language);
    return record;
}

std::string PlainText(const std::optional<std::string>& body) {
    // ReadRtf is called only for a body with content; an absent or empty one gives "".
    return body && !body->empty() ? richtext::RenderPlainText(richtext::ReadRtf(*body))
                                  : std::string();
}

Json ArticleRecord(const document::ArticleValues& article) {
    Json record = Json::object();
    record["id"] = article.ID;
    record["category"] = Cp1252ToUtf8(article.Category);
    record["source"] = Cp1252ToUtf8(article.Source);
    record["url"] = Cp1252ToUtf8(article.SourceURL);
    record["title"] = Cp1252ToUtf8(article.Title);
    // The stored RTF goes out as "body" and its plain text as "text". Import prefers "body", so
    // the formatting survives a round trip.
    record["body"] = Cp1252ToUtf8(article.Item.value_or(std::string()));
    record["text"] = PlainText(article.Item);
    return record;
}

// One record a line: a document of many thousand articles is written
// without holding a tree of all of them, and the file reads well in a diff.
template <typename Record, typename ToJson>
void AppendRecords(std::string& out, const char* name, const std::vector<Record>& records,
                   ToJson to_json) {
    out += "  \"";
    out += name;
    out += "\": [";
    // Each record is written with a trailing comma, so the callback need not know whether it is
    // the last.
    AppendRendered(out, std::span<const Record>(records), [&to_json](const Record& record) {
        return "\n    " + to_json(record).dump() + ',';
    });
    if (!records.empty()) {
        // Drops the comma after the last record, which JSON does not allow. With no records there
        // is none to drop, and the array is written as "[]".
        out.pop_back();
        out += "\n  ";
    }
    out += ']';
}

// One JSON record on its way into the tables; every failure names it.
class RecordReader {
public:
    // Keeps a reference to the record, so the parsed tree must outlive the reader. The object
    // check comes first because the member lookups rely on it.
    RecordReader(const Json& record, std::string name) : record_(record), name_(std::move(name)) {
        if (!record_.is_object()) {
            throw ExchangeError(name_ + ": expected an object");
        }
    }

    // A UTF-8 member; nothing when it is absent or null.
    std::optional<std::string> Text(const char* member) const {
        const auto found = record_.find(member);
        if (found == record_.end() || found->is_null()) {
            return std::nullopt;
        }
        // Numbers and booleans are refused, not converted to text.
        if (!found->is_string()) {
            Fail(member, "expected a string");
        }
        return found->get_ref<const std::string&>();
    }

    // A member as Windows-1252 bytes, the form the tables store; "" when
    // absent.
    std::string Encoded(const char* member) const {
        try {
            // Checks the encoding but neither zero characters nor length, unlike Field; the body
            // is read this way.
            return EncodedText(Text(member).value_or(std::string()));
        } catch (const FieldValueError& error) {
            // Fail does not return, so no path leaves the function without a value.
            Fail(member, error.what());
        }
    }

    // The value for a string field of the schema.
    std::string Field(const char* member, const document::TableSchema& schema,
                      std::string_view field) const {
        try {
            // An absent or null member is stored as an empty string; members that must have
            // content need a check of their own, as in Category.
            return FieldValue(Text(member).value_or(std::string()), schema, field);
        } catch (const FieldValueError& error) {
            Fail(member, error.what());
        }
    }

    // Articles find their topic by this name, so an empty one is refused for both kinds of record.
    std::string Category(const document::TableSchema& schema) const {
        std::string category = Field("category", schema, document::kFieldCategory);
        if (category.empty()) {
            Fail("category", "must not be empty");
        }
        return category;
    }

    [[noreturn]] void Fail(const char* member, const std::string& what) const {
        // Gives messages such as "topic 2: category: must not be empty".
        throw ExchangeError(name_ + ": " + member + ": " + what);
    }

private:
    const Json& record_;
    std::string name_;
};

// "text" counts only when "body" is absent, null or empty: changing just "text" in an exported
// article that has a body has no effect on import. With neither, the article gets no body at all,
// as opposed to an empty one.
std::optional<std::string> ImportBody(const RecordReader& reader) {
    std::string body = reader.Encoded("body");
    if (!body.empty()) {
        return body;
    }
    const std::optional<std::string> text = reader.Text("text");
    if (text && !text->empty()) {
        return RtfFromPlainText(*text);
    }
    return std::nullopt;
}

document::TopicValues ImportTopic(const RecordReader& reader) {
    const document::TableSchema& schema = document::TopicsSchema();
    // The record's "id" is not read, here or for articles.
    return document::TopicValues{reader.Category(schema),
                                 reader.Field("language", schema, document::kFieldLanguage)};
}

document::ArticleValues ImportArticle(const RecordReader& reader) {
    const document::TableSchema& schema = document::ArticlesSchema();
    return document::ArticleValues{
        reader.Category(schema), reader.Field("source", schema, document::kFieldSource),
        reader.Field("url", schema, document::kFieldSourceURL),
        reader.Field("title", schema, document::kFieldTitle), ImportBody(reader)};
}

const Json& RecordArray(const Json& root, const char* name) {
    // Static because the function returns a reference: a missing or null array yields this shared
    // empty one, while a present array is returned as part of `root`.
    static const Json kNone = Json::array();
    const auto found = root.find(name);
    if (found == root.end() || found->is_null()) {
        return kNone;
    }
    if (!found->is_array()) {
        throw ExchangeError(std::string(name) + ": expected an array");
    }
    return *found;
}

// The library's message without its own prefix; it names line and column.
std::string ParseProblem(const Json::exception& error) {
    std::string message = error.what();
    const std::size_t prefix_end = message.find("] ");
    return prefix_end == std::string::npos ? message : message.substr(prefix_end + 2);
}

}  // namespace

std::string ExportJson(const document::DocumentContents& contents) {
    std::string out = "{\n";
    AppendRecords(out, "topics", contents.Topics, &TopicRecord);
    // AppendRecords ends at the closing bracket, so the comma between the two arrays is added
    // here.
    out += ",\n";
    AppendRecords(out, "articles", contents.Articles, &ArticleRecord);
    out += "\n}\n";
    return out;
}

std::string ExportArticleJson(const document::ArticleValues& article) {
    // A single record is indented by two spaces over several lines, unlike the one-line records of
    // a whole document.
    return ArticleRecord(article).dump(2) + "\n";
}

document::DocumentContents ImportJson(std::string_view json) {
    Json root;
    try {
        root = Json::parse(json.begin(), json.end());
    } catch (const Json::exception& error) {
        // Parse errors, and numbers too large for any type.
        throw ExchangeError("not valid JSON: " + ParseProblem(error));
    }
    // Valid JSON may also be a bare array, string or number, which has no members to look up.
    if (!root.is_object()) {
        throw ExchangeError("expected an object with \"topics\" and \"articles\"");
    }
    document::DocumentContents contents;
    const Json& topics = RecordArray(root, "topics");
    for (std::size_t i = 0; i < topics.size(); ++i) {
        // Records are numbered from 1 in messages, so the first element is "topic 1". The reader
        // is a temporary that lasts until the import call returns, and the element it refers to
        // stays in `root`.
        contents.Topics.push_back(
            ImportTopic(RecordReader(topics[i], "topic " + std::to_string(i + 1))));
    }
    const Json& articles = RecordArray(root, "articles");
    for (std::size_t i = 0; i < articles.size(); ++i) {
        // An article's category is not compared with the topics just read, so an article whose
        // topic is missing is still imported.
        contents.Articles.push_back(
            ImportArticle(RecordReader(articles[i], "article " + std::to_string(i + 1))));
    }
    return contents;
}

}  // namespace qm::exchange
