/*
 * Deletes the article with a given id. The id is parsed before the document is opened; in the
 * callback the article has to be selected first, because DeleteArticle takes no id.
 */
#include "cli/command.h"
#include "cli/document_change.h"
#include "cli/record_selection.h"

namespace qm::cli {
namespace {

int RunDeleteArticle(const ParsedArguments& arguments, CommandContext& context) {
    const std::int32_t id = ParseRecordId(arguments.Positional(1));
    ChangeDocument(arguments.Positional(0), context, [&](document::TDocumentCore& core) {
        // Named so that the returned object lives until the callback ends, past the deletion.
        const auto selection = SelectArticle(core, id);
        core.DeleteArticle();
    });
    context.err << "deleted the article " << id << '\n';
    return kExitOk;
}

}  // namespace

Command DeleteArticleCommand() {
    return Command{"delete-article",
                   "delete an article",
                   "Deletes the article with the id ID, as the desktop program's \"Delete\" does.",
                   {"FILE", "ID"},
                   {},
                   &RunDeleteArticle};
}

}  // namespace qm::cli
