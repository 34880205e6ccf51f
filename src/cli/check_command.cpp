/*
 * Checks one document and reports problems and warnings. The structure is examined first, and only
 * a document without problems is read for warnings. The findings are gathered in the callback of
 * ReadingDocument and printed after it returns, the findings themselves to the output and a
 * closing summary to the error stream. Problems alone decide the exit status.
 */
#include "cli/command.h"
#include "cli/file_access.h"
#include "cli/wording.h"
#include "document/document_file.h"
#include "exchange/contents_warnings.h"

namespace qm::cli {
namespace {

// At most one of the lists is filled, since warnings are looked for only when there are no
// problems.
struct CheckResult {
    std::vector<std::string> problems;
    std::vector<std::string> warnings;
};

int RunCheck(const ParsedArguments& arguments, CommandContext& context) {
    const std::filesystem::path path = arguments.Positional(0);
    const CheckResult result = ReadingDocument(
        path, context,
        [](const std::filesystem::path& file, const std::optional<std::string>& key) {
            CheckResult checked;
            checked.problems = document::CheckDocumentFile(file, key);
            if (checked.problems.empty()) {
                checked.warnings =
                    exchange::ContentsWarnings(document::ReadDocumentContents(file, key));
            } else if (key && checked.problems.front().starts_with(document::kContainerProblem)) {
                // A wrong password can look like a damaged container, so the hint is added when a
                // key was used and the first problem is of that kind.
                checked.problems.front() += kPasswordHint;
            }
            return checked;
        });
    for (const std::string& problem : result.problems) {
        context.out << problem << '\n';
    }
    for (const std::string& warning : result.warnings) {
        context.out << "warning: " << warning << '\n';
    }
    const std::string name = InputName(path);
    if (!result.problems.empty()) {
        context.err << name << ": "
                    << Counted(static_cast<std::int64_t>(result.problems.size()), "problem")
                    << " found\n";
        return kExitProblems;
    }
    context.err << name << ": no problems found";
    // Warnings lengthen the summary but leave the status at 0; a script that cares about them has
    // to look at the output.
    if (!result.warnings.empty()) {
        context.err << ", "
                    << Counted(static_cast<std::int64_t>(result.warnings.size()), "warning");
    }
    context.err << '\n';
    return kExitOk;
}

}  // namespace

Command CheckCommand() {
    return Command{
        "check",
        "check a document's structure",
        "Checks the container and every structure of both tables: headers, records,\n"
        "indexes and blob chains. Prints each problem; exits with 1 when there are any.\n"
        "A sound document may still hold what the format allows but a reader should\n"
        "know: topics that share a name, articles whose topic does not exist. These\n"
        "are printed as warnings, and the exit status stays 0.",
        {"FILE"},
        {},
        &RunCheck};
}

}  // namespace qm::cli
