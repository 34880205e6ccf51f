/*
 * Lists topics with their article counts, the articles of one topic, or those that belong to none.
 * RunList reads the whole document, lets OutlineContents group the articles, and prints one of the
 * three views as tab-separated lines. The outline refers to topics and articles by pointer, so the
 * contents stay in a local for as long as it is used.
 */
#include <algorithm>

#include "cli/command.h"
#include "cli/file_access.h"
#include "cli/record_selection.h"
#include "exchange/display_text.h"
#include "exchange/export_outline.h"

namespace qm::cli {
namespace {

// The line that counts the articles no topic names; its id column is "-".
constexpr std::string_view kWithoutTopic = "-\t(articles without a topic)\t";

int RunList(const ParsedArguments& arguments, CommandContext& context) {
    const document::DocumentContents contents = ReadDocument(arguments.Positional(0), context);
    const exchange::ContentsOutline outline = exchange::OutlineContents(contents);
    // Tested first, so --without-topic wins when --topic is given as well.
    if (arguments.Has("--without-topic")) {
        for (const document::ArticleValues* article : outline.WithoutTopic) {
            context.out << article->ID << '\t' << exchange::DisplayLine(article->Category) << '\t'
                        << exchange::DisplayTitle(*article) << '\n';
        }
        return kExitOk;
    }
    const std::optional<std::string> wanted = arguments.Value("--topic");
    if (!wanted) {
        // A topic with id 3, the name News and two articles gives the columns 3, News and 2.
        for (const exchange::TopicArticles& topic : outline.Topics) {
            context.out << topic.Topic->ID << '\t' << exchange::DisplayLine(topic.Topic->Category)
                        << '\t' << topic.Articles.size() << '\n';
        }
        // The extra line appears only when there is something to count, so its absence means that
        // every article has a topic.
        if (!outline.WithoutTopic.empty()) {
            context.out << kWithoutTopic << outline.WithoutTopic.size() << '\n';
        }
        return kExitOk;
    }
    // Names are stored in the document's code page, so the UTF-8 argument is converted before it
    // is compared.
    const std::string stored = TopicArgument(*wanted);
    // Takes the first topic whose stored bytes are equal, so "news" does not find "News".
    const auto topic = std::find_if(
        outline.Topics.begin(), outline.Topics.end(),
        [&stored](const exchange::TopicArticles& t) { return t.Topic->Category == stored; });
    if (topic == outline.Topics.end()) {
        // Quotes the argument as it was typed, since the converted bytes need not be valid UTF-8.
        throw NotFound("no topic named '" + *wanted + "'");
    }
    for (const document::ArticleValues* article : topic->Articles) {
        context.out << article->ID << '\t' << exchange::DisplayTitle(*article) << '\n';
    }
    return kExitOk;
}

}  // namespace

Command ListCommand() {
    return Command{"list",
                   "list topics, or the articles of one topic",
                   "Lists the topics, one a line: its id, its name and its number of articles,\n"
                   "separated by tabs, in the order the desktop program shows them. With --topic,\n"
                   "lists the id and title of each of that topic's articles instead; exits with 1\n"
                   "when there is no such topic (names are matched exactly, letter case included,\n"
                   "as the program stores them). Articles whose topic does not exist are counted\n"
                   "on a last line of their own, with '-' for its id; --without-topic lists\n"
                   "them (id, the topic they name, title). Of topics that share a name, the\n"
                   "first counts the articles.",
                   {"FILE"},
                   {{"--topic", "NAME", "list the article titles of this topic"},
                    {"--without-topic", "", "list the articles whose topic does not exist"}},
                   &RunList};
}

}  // namespace qm::cli
