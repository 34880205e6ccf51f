#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "document/document_schema.h"
#include "exchange/field_value.h"
#include "exchange/json_exchange.h"
#include "exchange/json_value.h"
#include "exchange/located_json.h"
#include "exchange/text_body.h"

namespace qm::exchange {
namespace {

// A text with thousands of bad records says enough with the first ones.
constexpr std::size_t kRefusalsListed = 50;

const std::vector<std::string_view> kRootMembers{member::kTopics, member::kArticles};
const std::vector<std::string_view> kTopicMembers{member::kId, member::kCategory,
                                                  member::kLanguage};
const std::vector<std::string_view> kArticleMembers{
    member::kId,    member::kCategory, member::kSource, member::kUrl,
    member::kTitle, member::kBody,     member::kText};

// A record or member that cannot be stored; the message says why.
class Refusal : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Members a reader would expect to be used but that the format does not
// have, such as a misspelt "titel": naming them beats dropping them.
std::string UnknownMembers(const Json& object, const std::vector<std::string_view>& known) {
    std::string unknown;
    for (const auto& [name, value] : object.items()) {
        if (std::find(known.begin(), known.end(), name) == known.end()) {
            unknown += (unknown.empty() ? "\"" : ", \"") + name + '"';
        }
    }
    return unknown;
}

// One JSON record on its way into the tables; every failure names the
// member.
class RecordReader {
public:
    RecordReader(const Json& record, const std::vector<std::string_view>& known) : record_(record) {
        if (!record_.is_object()) {
            throw Refusal("expected an object");
        }
        if (const std::string unknown = UnknownMembers(record_, known); !unknown.empty()) {
            throw Refusal("unknown member " + unknown);
        }
    }

    // A UTF-8 member; nothing when it is absent or null.
    std::optional<std::string> Text(const char* member) const {
        const auto found = record_.find(member);
        if (found == record_.end() || found->is_null()) {
            return std::nullopt;
        }
        if (!found->is_string()) {
            Fail(member, "expected a string");
        }
        return found->get_ref<const std::string&>();
    }

    // A member as Windows-1252 bytes, the form the tables store; "" when
    // absent.
    std::string Encoded(const char* member) const {
        try {
            return EncodedText(Text(member).value_or(std::string()));
        } catch (const FieldValueError& error) {
            Fail(member, error.what());
        }
    }

    // The value for a string field of the schema.
    std::string Field(const char* member, const document::TableSchema& schema,
                      std::string_view field) const {
        try {
            return FieldValue(Text(member).value_or(std::string()), schema, field);
        } catch (const FieldValueError& error) {
            Fail(member, error.what());
        }
    }

    std::string Category(const document::TableSchema& schema) const {
        std::string category = Field(member::kCategory, schema, document::kFieldCategory);
        if (category.empty()) {
            Fail(member::kCategory, "must not be empty");
        }
        return category;
    }

    [[noreturn]] static void Fail(const char* member, const std::string& what) {
        throw Refusal(std::string(member) + ": " + what);
    }

private:
    const Json& record_;
};

std::optional<std::string> ImportBody(const RecordReader& reader) {
    std::string body = reader.Encoded(member::kBody);
    if (!body.empty()) {
        return body;
    }
    const std::optional<std::string> text = reader.Text(member::kText);
    if (text && !text->empty()) {
        return RtfFromPlainText(*text);
    }
    return std::nullopt;
}

document::TopicValues ImportTopic(const Json& record) {
    const RecordReader reader(record, kTopicMembers);
    const document::TableSchema& schema = document::TopicsSchema();
    return document::TopicValues{reader.Category(schema),
                                 reader.Field(member::kLanguage, schema, document::kFieldLanguage)};
}

document::ArticleValues ImportArticle(const Json& record) {
    const RecordReader reader(record, kArticleMembers);
    const document::TableSchema& schema = document::ArticlesSchema();
    return document::ArticleValues{
        reader.Category(schema), reader.Field(member::kSource, schema, document::kFieldSource),
        reader.Field(member::kUrl, schema, document::kFieldSourceURL),
        reader.Field(member::kTitle, schema, document::kFieldTitle), ImportBody(reader)};
}

// The library's message without its own prefix; it names line and column.
std::string ParseProblem(const Json::exception& error) {
    std::string message = error.what();
    const std::size_t prefix_end = message.find("] ");
    return prefix_end == std::string::npos ? message : message.substr(prefix_end + 2);
}

// Reads every record of the arrays, collecting the refusals of all of them
// so that one run of the import names every record to mend.
class ContentsReader {
public:
    ContentsReader(std::string_view text, const LocatedJson& json) : places_(text), json_(json) {}

    template <typename Values, typename Import>
    void ReadArray(const char* name, const char* record_name, Import import,
                   std::vector<Values>& into) {
        const auto found = json_.root.find(name);
        if (found == json_.root.end() || found->is_null()) {
            return;
        }
        if (!found->is_array()) {
            refusals_.push_back(std::string(name) + ": expected an array");
            return;
        }
        const auto offsets = json_.element_offsets.find(name);
        for (std::size_t i = 0; i < found->size(); ++i) {
            try {
                into.push_back(import((*found)[i]));
            } catch (const Refusal& refusal) {
                std::string where = std::string(record_name) + ' ' + std::to_string(i + 1);
                if (offsets != json_.element_offsets.end() && i < offsets->second.size()) {
                    where += " (" + places_.Describe(offsets->second[i]) + ")";
                }
                refusals_.push_back(where + ": " + refusal.what());
            }
        }
    }

    void Refuse(std::string refusal) { refusals_.push_back(std::move(refusal)); }

    // Nothing, or every refusal at once.
    void Finish() const {
        if (refusals_.empty()) {
            return;
        }
        if (refusals_.size() == 1) {
            throw ExchangeError(refusals_.front());
        }
        std::string message = std::to_string(refusals_.size()) + " problems:";
        for (std::size_t i = 0; i < refusals_.size() && i < kRefusalsListed; ++i) {
            message += "\n  " + refusals_[i];
        }
        if (refusals_.size() > kRefusalsListed) {
            message += "\n  and " + std::to_string(refusals_.size() - kRefusalsListed) + " more";
        }
        throw ExchangeError(message);
    }

private:
    TextPlaces places_;
    const LocatedJson& json_;
    std::vector<std::string> refusals_;
};

}  // namespace

document::DocumentContents ImportJson(std::string_view json) {
    LocatedJson located;
    try {
        located = ParseLocatedJson(json);
    } catch (const Json::exception& error) {
        // Parse errors, and numbers too large for any type.
        throw ExchangeError("not valid JSON: " + ParseProblem(error));
    }
    if (!located.root.is_object()) {
        throw ExchangeError("expected an object with \"topics\" and \"articles\"");
    }
    ContentsReader reader(json, located);
    if (const std::string unknown = UnknownMembers(located.root, kRootMembers); !unknown.empty()) {
        reader.Refuse("unknown member " + unknown + " beside \"topics\" and \"articles\"");
    }
    document::DocumentContents contents;
    reader.ReadArray(member::kTopics, "topic", &ImportTopic, contents.Topics);
    reader.ReadArray(member::kArticles, "article", &ImportArticle, contents.Articles);
    reader.Finish();
    return contents;
}

}  // namespace qm::exchange
