#include "cli/command.h"
#include "cli/file_access.h"
#include "cli/wording.h"
#include "document/document_file.h"

namespace qm::cli {
namespace {

int RunCheck(const ParsedArguments& arguments, CommandContext& context) {
    const std::filesystem::path path = arguments.Positional(0);
    const std::vector<std::string> problems =
        ReadingDocument(path, context, [&path](const std::optional<std::string>& key) {
            return document::CheckDocumentFile(path, key);
        });
    for (const std::string& problem : problems) {
        context.out << problem << '\n';
    }
    if (problems.empty()) {
        context.err << path.string() << ": no problems found\n";
        return kExitOk;
    }
    context.err << path.string() << ": "
                << Counted(static_cast<std::int64_t>(problems.size()), "problem") << " found\n";
    return kExitProblems;
}

}  // namespace

Command CheckCommand() {
    return Command{"check",
                   "check a document's structure",
                   "Checks the container and every structure of both tables: headers, records,\n"
                   "indexes and blob chains. Prints each problem; exits with 1 when there are any.",
                   {"FILE"},
                   {},
                   &RunCheck};
}

}  // namespace qm::cli
