#include <filesystem>
#include <system_error>

#include "cli/command.h"
#include "cli/file_access.h"
#include "cli/format_choice.h"
#include "exchange/export_html.h"
#include "exchange/export_markdown.h"
#include "exchange/export_text.h"
#include "exchange/json_exchange.h"

namespace qm::cli {
namespace {

struct ExportFormatChoice {
    std::string_view name;
    std::string (*render)(const document::DocumentContents&);
};

constexpr ExportFormatChoice kFormats[] = {{"json", &exchange::ExportJson},
                                           {"text", &exchange::ExportText},
                                           {"markdown", &exchange::ExportMarkdown},
                                           {"html", &exchange::ExportHtml}};

int RunExport(const ParsedArguments& arguments, CommandContext& context) {
    const ExportFormatChoice& format =
        ChosenFormat(arguments, std::span<const ExportFormatChoice>(kFormats));
    const std::filesystem::path document_path = arguments.Positional(0);
    const std::optional<std::string> output = arguments.Value("--output");
    if (output && *output != kStandardStream) {
        CheckOutputFile(*output, document_path, arguments.Has("--force"));
    }
    const document::DocumentContents contents = ReadDocument(document_path, context);
    WriteOutput(output, format.render(contents), context);
    return kExitOk;
}

}  // namespace

Command ExportCommand() {
    return Command{
        "export",
        "write a document as JSON, text, Markdown or HTML",
        "Writes every topic and article of the document, in UTF-8. JSON is the\n"
        "exchange format that 'qmr import' reads back without loss; text, Markdown\n"
        "and HTML are for reading.",
        {"FILE"},
        {{"--format", "FORMAT", "json (the default), text, markdown or html"},
         {"--output", "OUT", "write to the file OUT ('-': the standard output, the default)", "-o"},
         {"--force", "", "replace OUT if it exists"}},
        &RunExport};
}

}  // namespace qm::cli
