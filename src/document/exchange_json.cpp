/*
 * Converts a document's contents to JSON and back, with text as UTF-8 in the JSON and as
 * Windows-1252 in the contents. Export numbers the records and writes each article body twice, as
 * stored and as plain text. Import parses the whole text, then wraps each record in a
 * RecordReader, which checks and encodes its members. The first bad value throws an ExchangeError
 * naming the record, so a caller gets either complete contents or none.
 */
#include "document/exchange_json.h"

#include <cstdio>
#include <optional>
#include <stdexcept>
#include <utility>

#include "document/document_schema.h"
#include "document/json.h"
#include "richtext/cp1252.h"
#include "richtext/plain_text.h"
#include "richtext/reader.h"
#include "richtext/writer.h"

namespace qm::document {
namespace {

using richtext::Cp1252ToUtf8;

JsonValue ExportTopic(std::size_t number, const TopicValues& topic) {
    // The id is the record's place in the export counted from 1, not the ID of its table row;
    // import does not read it.
    return JsonValue::Object{{"id", JsonValue(static_cast<double>(number))},
                             {"category", Cp1252ToUtf8(topic.Category)},
                             {"language", Cp1252ToUtf8(topic.Language)}};
}

// "body" carries the stored rich text so that import can take it back unchanged, while "text" is a
// rendering that import uses only when "body" is empty. An article without an Item exports both
// from an empty string.
JsonValue ExportArticle(std::size_t number, const ArticleValues& article) {
    const std::string body = article.Item.value_or(std::string());
    return JsonValue::Object{{"id", JsonValue(static_cast<double>(number))},
                             {"category", Cp1252ToUtf8(article.Category)},
                             {"source", Cp1252ToUtf8(article.Source)},
                             {"url", Cp1252ToUtf8(article.SourceURL)},
                             {"title", Cp1252ToUtf8(article.Title)},
                             {"body", Cp1252ToUtf8(body)},
                             {"text", richtext::RenderPlainText(richtext::ReadRtf(body))}};
}

std::size_t DeclaredSize(const TableSchema& schema, std::string_view field) {
    for (const SchemaField& candidate : schema.Fields) {
        if (candidate.Name == field) {
            return static_cast<std::size_t>(candidate.Size);
        }
    }
    // A logic_error rather than an ExchangeError: only a wrong field name in the program leads
    // here, never the imported data.
    throw std::logic_error("field missing from the document schema");
}

std::string CodePointName(char32_t code_point) {
    // Room for "U+", the eight hex digits a 32-bit value can need, and the final zero. At least
    // four digits are printed, so 0x41 gives "U+0041" and 0x1F600 gives "U+1F600".
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(code_point));
    return name;
}

// One JSON record on its way into the tables; every failure names it.
class RecordReader {
public:
    // The record is kept by reference, so the parsed JSON must outlive the reader.
    RecordReader(const JsonValue& record, std::string name)
        : record_(record), name_(std::move(name)) {
        if (!record_.IsObject()) {
            throw ExchangeError(name_ + ": expected an object");
        }
    }

    // A UTF-8 member; nothing when it is absent or null.
    std::optional<std::string> Text(const char* member) const {
        const JsonValue* value = record_.Find(member);
        if (value == nullptr || value->IsNull()) {
            return std::nullopt;
        }
        if (!value->IsString()) {
            Fail(member, "expected a string");
        }
        return value->AsString();
    }

    // A member as Windows-1252 bytes, the form the tables store; "" when
    // absent.
    std::string Encoded(const char* member) const {
        const std::string utf8 = Text(member).value_or(std::string());
        richtext::Cp1252EncodeError error;
        std::optional<std::string> bytes = richtext::Utf8ToCp1252(utf8, &error);
        if (!bytes) {
            // The error carries a code point when a valid character has no Windows-1252 form;
            // without one the input itself was not valid UTF-8.
            Fail(member, error.code_point
                             ? "character " + CodePointName(*error.code_point) + " cannot be stored"
                             : std::string("not valid UTF-8"));
        }
        return std::move(*bytes);
    }

    // The value for a string field of the schema. The table would cut a
    // value at a zero byte or at its declared size; refusing it keeps an
    // import from losing text without a word.
    std::string Field(const char* member, const TableSchema& schema, std::string_view field) const {
        std::string bytes = Encoded(member);
        if (bytes.find('\0') != std::string::npos) {
            Fail(member, "character U+0000 cannot be stored");
        }
        // The limit applies to the encoded bytes, one per character. Fifty euro signs take 150
        // bytes in UTF-8 but 50 here, and so just fit a Category.
        const std::size_t size = DeclaredSize(schema, field);
        if (bytes.size() > size) {
            Fail(member, std::to_string(bytes.size()) + " characters, at most " +
                             std::to_string(size) + " can be stored");
        }
        return bytes;
    }

    // Both schemas mark Category as required, so a record with an absent, null or empty category
    // is refused here.
    std::string Category(const TableSchema& schema) const {
        std::string category = Field("category", schema, kFieldCategory);
        if (category.empty()) {
            Fail("category", "must not be empty");
        }
        return category;
    }

    // Builds messages such as "topic 2: category: must not be empty".
    [[noreturn]] void Fail(const char* member, const std::string& what) const {
        throw ExchangeError(name_ + ": " + member + ": " + what);
    }

private:
    const JsonValue& record_;
    std::string name_;
};

// Plain text as a rich-text document, a paragraph per line; the line break
// that ends the last line starts no further paragraph.
richtext::Document TextDocument(std::string_view text) {
    // "a\r\nb\n" gives two paragraphs, "a" and "b"; "a\n\nb" gives three, the middle one without
    // runs. Empty text gives a document without blocks.
    richtext::Document document;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        // When no line break is left, end is npos and substr takes the rest of the text.
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        richtext::Paragraph paragraph;
        if (!line.empty()) {
            paragraph.runs.push_back(richtext::Run{std::string(line), {}, std::nullopt});
        }
        document.blocks.emplace_back(std::move(paragraph));
        text = end == text.npos ? std::string_view() : text.substr(end + 1);
    }
    return document;
}

// A non-empty "body" wins over "text". It goes through Encoded and not Field, since Item is a blob
// with no declared size to check against. With both empty or absent the article has no Item, so an
// empty body that was exported comes back as no value.
std::optional<std::string> ImportBody(const RecordReader& reader) {
    std::string body = reader.Encoded("body");
    if (!body.empty()) {
        return body;
    }
    // Stays UTF-8, unlike the other members: it is handed to the rich-text writer and not stored
    // as it is.
    const std::optional<std::string> text = reader.Text("text");
    if (text && !text->empty()) {
        return richtext::WriteRtf(TextDocument(*text));
    }
    return std::nullopt;
}

TopicValues ImportTopic(const RecordReader& reader) {
    const TableSchema& schema = TopicsSchema();
    // A braced list is evaluated from left to right, so a record with several bad members reports
    // its category first.
    return TopicValues{reader.Category(schema), reader.Field("language", schema, kFieldLanguage)};
}

ArticleValues ImportArticle(const RecordReader& reader) {
    const TableSchema& schema = ArticlesSchema();
    return ArticleValues{reader.Category(schema), reader.Field("source", schema, kFieldSource),
                         reader.Field("url", schema, kFieldSourceURL),
                         reader.Field("title", schema, kFieldTitle), ImportBody(reader)};
}

const JsonValue::Array& RecordArray(const JsonValue& root, const char* name) {
    // Static because the function returns a reference, which must stay valid after the call.
    // Otherwise the result points into root, which the caller has to keep alive.
    static const JsonValue::Array kNone;
    const JsonValue* value = root.Find(name);
    if (value == nullptr || value->IsNull()) {
        return kNone;
    }
    if (!value->IsArray()) {
        throw ExchangeError(std::string(name) + ": expected an array");
    }
    return value->AsArray();
}

}  // namespace

std::string ExportJson(const DocumentContents& contents) {
    JsonValue::Array topics;
    for (std::size_t i = 0; i < contents.Topics.size(); ++i) {
        topics.push_back(ExportTopic(i + 1, contents.Topics[i]));
    }
    JsonValue::Array articles;
    for (std::size_t i = 0; i < contents.Articles.size(); ++i) {
        articles.push_back(ExportArticle(i + 1, contents.Articles[i]));
    }
    return WriteJson(
        JsonValue::Object{{"topics", std::move(topics)}, {"articles", std::move(articles)}});
}

DocumentContents ImportJson(std::string_view json) {
    JsonValue root;
    try {
        root = ParseJson(json);
    } catch (const JsonError& error) {
        // Parser errors are rethrown as ExchangeError, so malformed JSON and bad records reach the
        // caller as the same type.
        throw ExchangeError(std::string("not valid JSON: ") + error.what());
    }
    // Only the root's type is checked here. An absent or null "topics" or "articles" counts as an
    // empty list, so "{}" imports as empty contents.
    if (!root.IsObject()) {
        throw ExchangeError("expected an object with \"topics\" and \"articles\"");
    }
    DocumentContents contents;
    const JsonValue::Array& topics = RecordArray(root, "topics");
    for (std::size_t i = 0; i < topics.size(); ++i) {
        contents.Topics.push_back(
            ImportTopic(RecordReader(topics[i], "topic " + std::to_string(i + 1))));
    }
    const JsonValue::Array& articles = RecordArray(root, "articles");
    for (std::size_t i = 0; i < articles.size(); ++i) {
        contents.Articles.push_back(
            ImportArticle(RecordReader(articles[i], "article " + std::to_string(i + 1))));
    }
    return contents;
}

}  // namespace qm::document
