/*
 * Writes a document's topics and articles as JSON text. Each record becomes a small object of its
 * own, dumped to one line and appended to the output, while the braces and brackets around the
 * records are written by hand. A single article goes through the same record function but is
 * dumped indented, so it has the same members in both forms.
 */
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "exchange/json_exchange.h"
#include "exchange/json_value.h"
#include "exchange/parallel_render.h"
#include "richtext/cp1252.h"
#include "richtext/plain_text.h"
#include "richtext/reader.h"

namespace qm::exchange {
namespace {

using richtext::Cp1252ToUtf8;

Json TopicRecord(const document::TopicValues& topic) {
    Json record = Json::object();
    record[member::kId] = topic.ID;
    record[member::kCategory] = Cp1252ToUtf8(topic.Category);
    record[member::kLanguage] = Cp1252ToUtf8(topic.Language);
    return record;
}

std::string PlainText(const std::optional<std::string>& body) {
    // An absent body and an empty one both give "" without going through the RTF reader.
    return body && !body->empty() ? richtext::RenderPlainText(richtext::ReadRtf(*body))
                                  : std::string();
}

Json ArticleRecord(const document::ArticleValues& article) {
    Json record = Json::object();
    record[member::kId] = article.ID;
    record[member::kCategory] = Cp1252ToUtf8(article.Category);
    record[member::kSource] = Cp1252ToUtf8(article.Source);
    record[member::kUrl] = Cp1252ToUtf8(article.SourceURL);
    record[member::kTitle] = Cp1252ToUtf8(article.Title);
    // An absent body is written as "", just like an empty one; the import reads both as no body.
    record[member::kBody] = Cp1252ToUtf8(article.Item.value_or(std::string()));
    record[member::kText] = PlainText(article.Item);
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
    // Every record brings its own line break and trailing comma, so rendering one needs no
    // knowledge of its place in the array.
    AppendRendered(out, std::span<const Record>(records), [&to_json](const Record& record) {
        return "\n    " + to_json(record).dump() + ',';
    });
    // Takes off the last record's comma. With no records the last character is the '[', which must
    // stay, and the array comes out as [].
    if (!records.empty()) {
        out.pop_back();
        out += "\n  ";
    }
    out += ']';
}

}  // namespace

std::string ExportJson(const document::DocumentContents& contents) {
    std::string out = "{\n";
    AppendRecords(out, member::kTopics, contents.Topics, &TopicRecord);
    out += ",\n";
    AppendRecords(out, member::kArticles, contents.Articles, &ArticleRecord);
    out += "\n}\n";
    return out;
}

std::string ExportArticleJson(const document::ArticleValues& article) {
    return ArticleRecord(article).dump(2) + "\n";
}

}  // namespace qm::exchange
