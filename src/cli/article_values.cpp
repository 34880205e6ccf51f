/*
 * Turns the article options into stored values and later writes them to a record.
 * ArticleValuesFrom reads and converts without needing a document; ApplyArticleValues then sets
 * the values that are present on the record the caller has prepared. An option that was not given
 * stays nullopt all the way and leaves its field alone, which is different from an option given
 * with empty text.
 */
#include "cli/article_values.h"

#include <array>
#include <stdexcept>

#include "cli/file_access.h"
#include "document/article_body.h"
#include "document/document_schema.h"
#include "exchange/field_value.h"
#include "exchange/markdown_body.h"
#include "exchange/text_body.h"
#include "richtext/reader.h"
#include "richtext/utf8.h"
#include "table/field.h"

namespace qm::cli {
namespace {

// Pairs a body option with the function that turns the file's bytes into rich text; `name` serves
// error messages only. Body walks the table of these, so a new format needs a row there and an
// entry in ArticleValueOptions.
struct BodySource {
    std::string_view option;
    std::string (*body)(const std::string& bytes, const std::string& name);
};

bool IsUtf8(std::string_view text) {
    for (std::size_t pos = 0; pos < text.size();) {
        // NextUtf8 moves pos past the character it reads; nothing else advances this loop.
        if (!richtext::NextUtf8(text, pos)) {
            return false;
        }
    }
    return true;
}

// Characters the code page lacks are fine in a body, which the rich-text
// writer escapes; only malformed text is refused.
std::string Utf8Text(const std::string& bytes, const std::string& name) {
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    std::string_view text = bytes;
    // The mark is dropped so that it does not become the first character of the body.
    if (text.starts_with(kByteOrderMark)) {
        text.remove_prefix(kByteOrderMark.size());
    }
    if (!IsUtf8(text)) {
        throw std::runtime_error(name + " is not UTF-8 text");
    }
    return std::string(text);
}

constexpr std::array<BodySource, 3> kBodySources{{
    {"--text-file",
     [](const std::string& bytes, const std::string& name) {
         return exchange::RtfFromPlainText(Utf8Text(bytes, name));
     }},
    {"--rtf-file",
     [](const std::string& bytes, const std::string& name) {
         // The bytes are stored unchanged, so this test is the only check made on them here.
         if (!richtext::IsRtf(bytes)) {
             throw std::runtime_error(name + " is not RTF");
         }
         return bytes;
     }},
    {"--markdown-file",
     [](const std::string& bytes, const std::string& name) {
         return exchange::RtfFromMarkdown(Utf8Text(bytes, name));
     }},
}};

std::optional<std::string> Body(const ParsedArguments& arguments, CommandContext& context) {
    std::optional<std::string> body;
    std::string_view chosen;
    // The loop goes on after a match in order to notice a second body option, which is refused
    // before its file is read. The standard input is therefore read once at most.
    for (const BodySource& source : kBodySources) {
        const std::optional<std::string> name = arguments.Value(source.option);
        if (!name) {
            continue;
        }
        if (body) {
            throw UsageError(std::string(chosen) + " and " + std::string(source.option) +
                             " both give the body; choose one");
        }
        chosen = source.option;
        const std::string shown =
            *name == kStandardStream ? std::string("the standard input") : *name;
        body = source.body(ReadInput(*name, context), shown);
    }
    return body;
}

std::optional<std::string> Field(const ParsedArguments& arguments, std::string_view option,
                                 std::string_view field) {
    const std::optional<std::string> value = arguments.Value(option);
    if (!value) {
        return std::nullopt;
    }
    try {
        return exchange::FieldValue(*value, document::ArticlesSchema(), field);
    } catch (const exchange::FieldValueError& error) {
        // Puts the option in front of the reason, as in "--title: ...", because the inner error is
        // raised without knowing which option the text came from.
        throw std::runtime_error(std::string(option) + ": " + error.what());
    }
}

}  // namespace

std::vector<OptionDefinition> ArticleValueOptions() {
    return {{"--title", "TITLE", "the article's title"},
            {"--source", "SOURCE", "where the article comes from"},
            {"--url", "URL", "the address of the source"},
            {"--text-file", "FILE", "the body: UTF-8 text, a paragraph a line"},
            {"--rtf-file", "FILE", "the body: rich text, stored as it is"},
            {"--markdown-file", "FILE", "the body: Markdown, stored as rich text"}};
}

ArticleValues ArticleValuesFrom(const ParsedArguments& arguments, CommandContext& context) {
    ArticleValues values;
    values.Title = Field(arguments, "--title", document::kFieldTitle);
    values.Source = Field(arguments, "--source", document::kFieldSource);
    values.SourceURL = Field(arguments, "--url", document::kFieldSourceURL);
    values.Body = Body(arguments, context);
    return values;
}

// The record must already be in insert or edit state, and the caller has to post it afterwards.
// RunAddArticle calls AddArticle first, RunEditArticle calls Edit.
void ApplyArticleValues(const ArticleValues& values, table::TEngineTable& articles) {
    const auto set = [&articles](std::string_view field, const std::optional<std::string>& value) {
        // Asks whether the option was given, not whether it has text: "--title=" sets an empty
        // string and so clears the title.
        if (value) {
            articles.FieldByName(field).SetAsString(*value);
        }
    };
    set(document::kFieldTitle, values.Title);
    set(document::kFieldSource, values.Source);
    set(document::kFieldSourceURL, values.SourceURL);
    if (values.Body) {
        document::SetArticleBody(articles, *values.Body);
    }
}

}  // namespace qm::cli
