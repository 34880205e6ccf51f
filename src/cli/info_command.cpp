/*
 * Prints how a document is stored: its two flags, a line for each stream and a line for each of
 * two tables. RunInfo gets all the figures from one InspectDocumentFile call made through
 * ReadingDocument, which supplies the key and puts the document's name in front of an error.
 * Printing starts after that call has returned, so a failed read leaves no partial listing.
 */
#include "cli/command.h"
#include "cli/file_access.h"
#include "cli/wording.h"
#include "document/document_file.h"
#include "exchange/display_text.h"

namespace qm::cli {
namespace {

void PrintTable(std::ostream& out, const char* role, const document::TableInfo& table) {
    out << role << " table " << exchange::DisplayLine(table.TableName) << " (stream "
        << exchange::DisplayLine(table.StreamName) << "): " << Counted(table.Records, "record")
        << ", " << Counted(table.IndexPages, "index page") << ", "
        << Counted(table.BlobBlocks, "blob block") << '\n';
}

int RunInfo(const ParsedArguments& arguments, CommandContext& context) {
    const std::filesystem::path path = arguments.Positional(0);
    const document::DocumentFileInfo info = ReadingDocument(
        path, context,
        [](const std::filesystem::path& file, const std::optional<std::string>& key) {
            // `file` is the path to open, which is not `path` when the input had to be copied to
            // memory first.
            return document::InspectDocumentFile(file, key);
        });
    context.out << "compressed: " << (info.Compressed ? "yes" : "no") << '\n'
                << "enciphered: " << (info.Encrypted ? "yes" : "no") << '\n';
    for (const document::StreamInfo& stream : info.Streams) {
        context.out << "stream " << exchange::DisplayLine(stream.Name) << ": "
                    << Counted(stream.Size, "byte") << '\n';
    }
    PrintTable(context.out, "topics", info.Topics);
    PrintTable(context.out, "articles", info.Articles);
    return kExitOk;
}

}  // namespace

Command InfoCommand() {
    return Command{"info",
                   "show how a document is stored",
                   "Shows the container's flags, the size of each stream, and the records, index\n"
                   "pages and blob blocks of each table.",
                   {"FILE"},
                   {},
                   &RunInfo};
}

}  // namespace qm::cli
