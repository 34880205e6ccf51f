#include <filesystem>

#include "cli/command.h"
#include "cli/file_access.h"
#include "container/stream_cipher.h"
#include "document/document_file.h"
#include "exchange/json_exchange.h"

namespace qm::cli {
namespace {

int RunImport(const ParsedArguments& arguments, CommandContext& context) {
    const std::filesystem::path input = arguments.Positional(0);
    const std::filesystem::path output = arguments.Positional(1);
    const document::DocumentContents contents = exchange::ImportJson(ReadWholeFile(input));
    if (!arguments.Has("--force") && std::filesystem::exists(output)) {
        throw std::runtime_error(output.string() + " exists; give --force to replace it");
    }
    std::optional<std::string> key;
    if (arguments.Has("--encipher")) {
        key = context.ask_password();
        if (!container::KeyEnciphers(*key)) {
            throw std::runtime_error(key->empty()
                                         ? "the password is empty"
                                         : "this password cannot encipher; choose another");
        }
    }
    document::WriteDocumentContents(contents, output, key);
    context.err << "wrote " << contents.Topics.size() << " topics and " << contents.Articles.size()
                << " articles to " << output.string() << '\n';
    return kExitOk;
}

}  // namespace

Command ImportCommand() {
    return Command{"import",
                   "build a new document from JSON",
                   "Builds a new document from the JSON exchange format that 'qmr export' writes:\n"
                   "topics, then articles, in the order given; ids are ignored. An article's\n"
                   "body is stored as given; one with only a text gets it as rich text. Text\n"
                   "that the document's code page (Windows-1252) cannot hold is refused, naming\n"
                   "the record, and nothing is written then.",
                   {"JSON", "OUT.qmr"},
                   {{"--force", "", "replace OUT.qmr if it exists"},
                    {"--encipher", "", "encipher it with a password, given as for reading"}},
                   &RunImport};
}

}  // namespace qm::cli
