/*
 * Prints one article, found by its id, in a format chosen from a table of render functions.
 * RunShow settles the format and id, reads the document, finds the article and passes it to the
 * chosen function.
 */
#include <algorithm>

#include "cli/command.h"
#include "cli/file_access.h"
#include "cli/format_choice.h"
#include "cli/record_selection.h"
#include "exchange/export_html.h"
#include "exchange/export_markdown.h"
#include "exchange/export_text.h"
#include "exchange/json_exchange.h"

namespace qm::cli {
namespace {

// The stored rich text, byte for byte, for programs that read RTF.
std::string StoredBody(const document::ArticleValues& article) {
    // An article without a stored body gives an empty string rather than an error.
    return article.Item.value_or(std::string());
}

// One output format: its names and the function that turns an article into text. The shared
// signature lets RunShow call any of them alike.
struct ShowFormat {
    std::string_view name;
    std::string_view alias;
    std::string (*render)(const document::ArticleValues&);
};

// A new format needs a row here and a mention in the option text of ShowCommand.
constexpr ShowFormat kShowFormats[] = {{"text", "txt", &exchange::ArticleText},
                                       {"markdown", "md", &exchange::ArticleMarkdown},
                                       {"html", "", &exchange::ArticleHtml},
                                       {"rtf", "", &StoredBody},
                                       {"json", "", &exchange::ExportArticleJson}};

int RunShow(const ParsedArguments& arguments, CommandContext& context) {
    // Format and id are settled before the document is read, so a bad argument fails early.
    const ShowFormat& format = ChosenFormat(arguments, std::span<const ShowFormat>(kShowFormats));
    const std::int32_t id = ParseRecordId(arguments.Positional(1));
    const document::DocumentContents contents = ReadDocument(arguments.Positional(0), context);
    const auto article =
        std::find_if(contents.Articles.begin(), contents.Articles.end(),
                     [id](const document::ArticleValues& a) { return a.ID == id; });
    // Must come before the iterator is dereferenced below; it points into contents, which lives
    // until the function returns.
    if (article == contents.Articles.end()) {
        throw NotFound("no article with id " + std::to_string(id));
    }
    WriteOutput(std::nullopt, format.render(*article), context);
    return kExitOk;
}

}  // namespace

Command ShowCommand() {
    return Command{
        "show",
        "print one article",
        "Prints the article with the id ID (the first column of 'qmr list' and\n"
        "'qmr search'): its title, topic, source, URL and text. rtf prints the\n"
        "stored body as it is; json prints the article's record of the exchange\n"
        "format. Exits with 1 when there is no such article.",
        {"FILE", "ID"},
        {{"--format", "FORMAT", "text (the default, or txt), markdown (md), html, rtf or json"}},
        &RunShow};
}

}  // namespace qm::cli
