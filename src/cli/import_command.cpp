/*
 * Builds a new document from JSON and writes it to a file or the standard output. RunImport checks
 * the output path, parses the whole JSON into memory, settles the key and only then writes, so a
 * refusal at an earlier step leaves the output as it was. ImportCommand ties that function to its
 * name, help text, positionals and flags.
 */
#include <filesystem>

#include "cli/command.h"
#include "cli/file_access.h"
#include "cli/wording.h"
#include "container/stream_cipher.h"
#include "document/document_file.h"
#include "exchange/json_exchange.h"

namespace qm::cli {
namespace {

int RunImport(const ParsedArguments& arguments, CommandContext& context) {
    const std::filesystem::path input = arguments.Positional(0);
    const std::filesystem::path output = arguments.Positional(1);
    // The check needs a real path, so "-" skips it. It comes before the input is read or a
    // password asked for, so that an existing OUT.qmr without --force is refused at once.
    if (output != kStandardStream) {
        CheckOutputFile(output, input, arguments.Has("--force"));
    }
    const document::DocumentContents contents = exchange::ImportJson(ReadInput(input, context));
    // Stays nullopt without --encipher; an empty password is a different case and is refused
    // below.
    std::optional<std::string> key;
    if (arguments.Has("--encipher")) {
        key = context.ask_password();
        if (!container::KeyEnciphers(*key)) {
            throw std::runtime_error(key->empty()
                                         ? "the password is empty"
                                         : "this password cannot encipher; choose another");
        }
    }
    WriteOutput(output.string(), document::DocumentFileBytes(contents, key).Bytes(), context);
    // The summary goes to err because out may be carrying the document's bytes.
    context.err << "wrote " << Counted(static_cast<std::int64_t>(contents.Topics.size()), "topic")
                << " and "
                << Counted(static_cast<std::int64_t>(contents.Articles.size()), "article") << " to "
                << (output == kStandardStream ? std::string("the standard output")
                                              : output.string())
                << '\n';
    return kExitOk;
}

}  // namespace

Command ImportCommand() {
    return Command{
        "import",
        "build a new document from JSON",
        "Builds a new document from the JSON exchange format that 'qmr export' writes:\n"
        "topics, then articles, in the order given; ids are ignored. An article's\n"
        "body is stored as given; one with only a text gets it as rich text. Text\n"
        "that the document's code page (Windows-1252) cannot hold is refused, naming\n"
        "the record, and nothing is written then. '-' as JSON reads the standard input,\n"
        "as OUT.qmr writes the document to the standard output.",
        {"JSON", "OUT.qmr"},
        {{"--force", "", "replace OUT.qmr if it exists"},
         {"--encipher", "", "encipher it with a password, given as for reading"}},
        &RunImport};
}

}  // namespace qm::cli
