/*
 * Adds one article to an existing topic and prints the new id. The options are read and converted,
 * the body file included, before the document is opened, so unusable input is refused without
 * touching it. Inside the change callback the order matters: the topic is selected, a record is
 * inserted, filled and posted, and its id is handed out through a captured variable.
 */
#include "cli/article_values.h"
#include "cli/command.h"
#include "cli/document_change.h"
#include "cli/record_selection.h"
#include "document/document_schema.h"
#include "table/field.h"

namespace qm::cli {
namespace {

int RunAddArticle(const ParsedArguments& arguments, CommandContext& context) {
    const std::optional<std::string> topic = arguments.Value("--topic");
    if (!topic) {
        throw UsageError("--topic is needed: the topic to add the article to");
    }
    if (!arguments.Has("--title")) {
        throw UsageError("--title is needed");
    }
    const ArticleValues values = ArticleValuesFrom(arguments, context);
    const std::string category = TopicArgument(*topic);
    std::int64_t id = 0;
    ChangeDocument(arguments.Positional(0), context, [&](document::TDocumentCore& core) {
        SelectTopic(core, category);
        core.AddArticle();
        ApplyArticleValues(values, core.TableMain);
        core.TableMain.Post();
        // The id has to be taken here, after Post, because the core lives only as long as the
        // callback.
        id = core.TableMain.FieldByName(document::kFieldID).AsInteger();
    });
    // Reached only when the file has been replaced; a refused change throws past it and prints no
    // id.
    context.out << id << '\n';
    return kExitOk;
}

}  // namespace

Command AddArticleCommand() {
    std::vector<OptionDefinition> options{{"--topic", "NAME", "the topic of the new article"}};
    for (const OptionDefinition& option : ArticleValueOptions()) {
        options.push_back(option);
    }
    return Command{"add-article",
                   "add an article",
                   "Adds an article to the topic NAME, as the desktop program's \"Add Article\"\n"
                   "does, and prints its id. --topic and --title are needed. The body comes from\n"
                   "a file of text, rich text or Markdown; '-' reads it from the standard input.\n"
                   "Text and Markdown are stored as rich text.",
                   {"FILE"},
                   std::move(options),
                   &RunAddArticle};
}

}  // namespace qm::cli
