/*
 * Deletes a topic together with its articles, normally after asking. Within one ChangeDocument
 * call the topic must exist and be the only one of its name, then it is selected, its articles are
 * counted, the user is asked, and only then is it deleted. Every refusal is thrown, which ends the
 * callback before anything is saved.
 */
#include "cli/command.h"
#include "cli/document_change.h"
#include "cli/record_selection.h"
#include "cli/wording.h"

namespace qm::cli {
namespace {

// Counts what TableMain shows, so the topic has to be selected beforehand. The walk leaves the
// table at its end.
int CurrentTopicArticles(document::TDocumentCore& core) {
    int count = 0;
    for (core.TableMain.First(); !core.TableMain.Eof(); core.TableMain.Next()) {
        ++count;
    }
    return count;
}

int RunDeleteTopic(const ParsedArguments& arguments, CommandContext& context) {
    const std::string& name = arguments.Positional(1);
    const std::string category = TopicArgument(name);
    int articles = 0;
    ChangeDocument(arguments.Positional(0), context, [&](document::TDocumentCore& core) {
        RequireTopic(core, category);
        const int named = TopicsNamed(core, category);
        // Topics of one name share their articles: deleting one takes the
        // articles of all and leaves the others empty.
        if (named > 1) {
            throw std::runtime_error(std::to_string(named) + " topics are named '" + name +
                                     "'; deleting one would take the articles of all");
        }
        SelectTopic(core, category);
        articles = CurrentTopicArticles(core);
        // With --yes the question is never asked, so the command also works where nobody can
        // answer. The document's lock stays held while the question waits.
        if (!arguments.Has("--yes") &&
            !context.confirm("Delete the topic '" + name + "' and its " + std::to_string(articles) +
                             (articles == 1 ? " article?" : " articles?"))) {
            // This type makes a "no" exit with 1, where a failure exits with 2.
            throw NothingDone("nothing was deleted");
        }
        core.DeleteTopic(true);
    });
    context.err << "deleted the topic '" << name << "' and " << Counted(articles, "article")
                << '\n';
    return kExitOk;
}

}  // namespace

Command DeleteTopicCommand() {
    return Command{"delete-topic",
                   "delete a topic and its articles",
                   "Deletes the topic named NAME and every article in it, as the desktop\n"
                   "program's \"Delete Topic\" does. Asks first on the terminal; exits with 1\n"
                   "when the answer is no. When several topics share the name, nothing is\n"
                   "deleted.",
                   {"FILE", "NAME"},
                   {{"--yes", "", "delete without asking"}},
                   &RunDeleteTopic};
}

}  // namespace qm::cli
