/*
 * Changes some fields of one article and keeps the others. The id and the new values are prepared
 * before the document is opened. In the callback the article is selected, put into edit state,
 * filled and posted; Post must come before the callback ends, because the core is saved right
 * after it.
 */
#include "cli/article_values.h"
#include "cli/command.h"
#include "cli/document_change.h"
#include "cli/record_selection.h"

namespace qm::cli {
namespace {

int RunEditArticle(const ParsedArguments& arguments, CommandContext& context) {
    const std::int32_t id = ParseRecordId(arguments.Positional(1));
    const ArticleValues values = ArticleValuesFrom(arguments, context);
    // An option with empty text still counts as a change, as Empty looks only at presence.
    if (values.Empty()) {
        throw UsageError("nothing to change: give a new title, source, URL or body");
    }
    ChangeDocument(arguments.Positional(0), context, [&](document::TDocumentCore& core) {
        const auto selection = SelectArticle(core, id);
        core.TableMain.Edit();
        ApplyArticleValues(values, core.TableMain);
        core.TableMain.Post();
    });
    context.err << "changed the article " << id << '\n';
    return kExitOk;
}

}  // namespace

Command EditArticleCommand() {
    return Command{"edit-article",
                   "change an article's title, source, URL or body",
                   "Changes what the options give of the article with the id ID and keeps the\n"
                   "rest. An empty value clears a field. The body comes from a file of text,\n"
                   "rich text or Markdown; '-' reads it from the standard input.",
                   {"FILE", "ID"},
                   ArticleValueOptions(),
                   &RunEditArticle};
}

}  // namespace qm::cli
