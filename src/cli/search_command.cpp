/*
 * Finds articles whose title, or with --body also whose text, contains a term, and prints one
 * tab-separated line for each. The term and the searched text pass through the same folding, which
 * is what makes the comparison ignore case and accents.
 */
#include "cli/case_fold.h"
#include "cli/command.h"
#include "cli/file_access.h"
#include "exchange/display_text.h"
#include "richtext/cp1252.h"
#include "richtext/plain_text.h"
#include "richtext/reader.h"

namespace qm::cli {
namespace {

// Expects a term that is already folded. The RTF is rendered to plain text first, so control words
// in the markup cannot match.
bool BodyContains(const document::ArticleValues& article, const std::string& folded_term) {
    if (!article.Item || article.Item->empty()) {
        return false;
    }
    const std::string text = richtext::RenderPlainText(richtext::ReadRtf(*article.Item));
    return FoldForSearch(text).find(folded_term) != std::string::npos;
}

int RunSearch(const ParsedArguments& arguments, CommandContext& context) {
    const std::string folded_term = FoldForSearch(arguments.Positional(1));
    // Checked after folding, because an empty string is found in every title and would list the
    // whole document.
    if (folded_term.empty()) {
        throw UsageError("the search term is empty");
    }
    const bool in_bodies = arguments.Has("--body");
    const document::DocumentContents contents = ReadDocument(arguments.Positional(0), context);
    bool found = false;
    for (const document::ArticleValues& article : contents.Articles) {
        // The title is converted to UTF-8 before it is folded. A body is rendered only when the
        // title did not match, which spares the costlier work.
        const bool hit = FoldForSearch(richtext::Cp1252ToUtf8(article.Title)).find(folded_term) !=
                             std::string::npos ||
                         (in_bodies && BodyContains(article, folded_term));
        if (hit) {
            context.out << article.ID << '\t' << exchange::DisplayLine(article.Category) << '\t'
                        << exchange::DisplayLine(article.Title) << '\n';
            found = true;
        }
    }
    return found ? kExitOk : kExitProblems;
}

}  // namespace

Command SearchCommand() {
    return Command{"search",
                   "find articles by title or text",
                   "Prints the id, topic and title, separated by tabs, of every article whose\n"
                   "title contains TERM, ignoring letter case and accents (\"uber\" finds\n"
                   "\"\xC3\x9C"
                   "ber\"). With --body, the text of the\n"
                   "articles is searched too. Exits with 1 when no article matches.",
                   {"FILE", "TERM"},
                   {{"--body", "", "search the articles' text as well"}},
                   &RunSearch};
}

}  // namespace qm::cli
