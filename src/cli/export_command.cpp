/*
 * Writes a whole document in a chosen text format. The format and the target are checked before
 * the document is read, so a mistake there is reported without a password being asked for. The
 * text is then built completely in memory and written last, so a failure while reading or
 * rendering leaves an existing output file as it was.
 */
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
    std::string_view alias;
    // `title` names the document, for formats that show it.
    std::string (*render)(const document::DocumentContents& contents, std::string_view title);
};

// The functions are plain pointers, so the lambdas here cannot capture anything. HTML uses the
// title and its exporter is entered directly; the other rows drop it.
constexpr ExportFormatChoice kFormats[] = {
    {"json", "",
     [](const auto& contents, std::string_view) { return exchange::ExportJson(contents); }},
    {"text", "txt",
     [](const auto& contents, std::string_view) { return exchange::ExportText(contents); }},
    {"markdown", "md",
     [](const auto& contents, std::string_view) { return exchange::ExportMarkdown(contents); }},
    {"html", "", &exchange::ExportHtml}};

// What a reader calls the document: its file name without the extension.
std::string DocumentTitle(const std::filesystem::path& document) {
    // The standard input has no file name to use, hence the fixed title. Only the last extension
    // goes: "a.b.c" becomes "a.b".
    return document == kStandardStream ? std::string("Articles") : document.stem().string();
}

int RunExport(const ParsedArguments& arguments, CommandContext& context) {
    const ExportFormatChoice& format =
        ChosenFormat(arguments, std::span<const ExportFormatChoice>(kFormats));
    const std::filesystem::path document_path = arguments.Positional(0);
    const std::optional<std::string> output = arguments.Value("--output");
    // No --output and "--output -" both mean the standard output, where there is no file to
    // protect.
    if (output && *output != kStandardStream) {
        CheckOutputFile(*output, document_path, arguments.Has("--force"));
    }
    const document::DocumentContents contents = ReadDocument(document_path, context);
    WriteOutput(output, format.render(contents, DocumentTitle(document_path)), context);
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
