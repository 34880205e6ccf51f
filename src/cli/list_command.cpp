#include <algorithm>

#include "cli/command.h"
#include "cli/file_access.h"
#include "exchange/display_text.h"
#include "exchange/export_outline.h"
#include "richtext/cp1252.h"

namespace qm::cli {
namespace {

std::string TitleLine(const document::ArticleValues& article) {
    return article.Title.empty() ? "(untitled)" : exchange::DisplayLine(article.Title);
}

int RunList(const ParsedArguments& arguments, CommandContext& context) {
    const document::DocumentContents contents = ReadDocument(arguments.Positional(0), context);
    const exchange::ContentsOutline outline = exchange::OutlineContents(contents);
    const std::optional<std::string> wanted = arguments.Value("--topic");
    if (!wanted) {
        for (const exchange::TopicArticles& topic : outline.Topics) {
            context.out << exchange::DisplayLine(topic.Topic->Category) << '\t'
                        << topic.Articles.size() << '\n';
        }
        return kExitOk;
    }
    // A name with a character the code page lacks cannot be stored, so it
    // names no topic.
    const std::optional<std::string> stored = richtext::Utf8ToCp1252(*wanted);
    const auto topic = std::find_if(outline.Topics.begin(), outline.Topics.end(),
                                    [&stored](const exchange::TopicArticles& t) {
                                        return stored && t.Topic->Category == *stored;
                                    });
    if (topic == outline.Topics.end()) {
        context.err << "qmr list: no topic named '" << *wanted << "'\n";
        return kExitProblems;
    }
    for (const document::ArticleValues* article : topic->Articles) {
        context.out << TitleLine(*article) << '\n';
    }
    return kExitOk;
}

}  // namespace

Command ListCommand() {
    return Command{
        "list",
        "list topics, or the articles of one topic",
        "Lists the topics, each with a tab and its number of articles, in the order the\n"
        "desktop program shows them. With --topic, lists the titles of that topic's\n"
        "articles instead; exits with 1 when there is no such topic (names are\n"
        "matched exactly, letter case included, as the program stores them).",
        {"FILE"},
        {{"--topic", "NAME", "list the article titles of this topic"}},
        &RunList};
}

}  // namespace qm::cli
