/*
 * Moves one article to another topic through ChangeDocument, whose callback checks the topic,
 * selects the article and moves it. The id and the name are converted before that, so a bad
 * argument fails before any change starts.
 */
#include "cli/command.h"
#include "cli/document_change.h"
#include "cli/record_selection.h"

namespace qm::cli {
namespace {

int RunMoveArticle(const ParsedArguments& arguments, CommandContext& context) {
    const std::int32_t id = ParseRecordId(arguments.Positional(1));
    const std::string& topic = arguments.Positional(2);
    const std::string category = TopicArgument(topic);
    ChangeDocument(arguments.Positional(0), context, [&](document::TDocumentCore& core) {
        RequireTopic(core, category);
        // Must stay a named local: the view it may hold keeps the article selected until
        // MoveArticle is done.
        const auto selection = SelectArticle(core, id);
        core.MoveArticle(category);
    });
    context.err << "moved the article " << id << " to '" << topic << "'\n";
    return kExitOk;
}

}  // namespace

Command MoveArticleCommand() {
    return Command{"move-article",
                   "move an article to another topic",
                   "Moves the article with the id ID to the topic TOPIC, as the desktop\n"
                   "program's \"Move Article To\" does.",
                   {"FILE", "ID", "TOPIC"},
                   {},
                   &RunMoveArticle};
}

}  // namespace qm::cli
