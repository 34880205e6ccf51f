/*
 * Carries out the recover command: the damaged file's raw bytes go to the recovery module, the
 * salvaged records are written as JSON, and an account of what was saved goes to the error stream.
 * RunRecover drives this; Report and its two helpers only build text. The exit code tells a
 * complete recovery from a partial one, even though both leave a written output.
 */
#include <sstream>

#include "cli/command.h"
#include "cli/file_access.h"
#include "cli/input_document.h"
#include "cli/wording.h"
#include "exchange/display_text.h"
#include "exchange/json_exchange.h"
#include "recovery/document_recovery.h"

namespace qm::cli {
namespace {

// Enough ids to find the articles by; the count says how many there are.
constexpr std::size_t kIdsShown = 20;

// With 12 recovered, 1 unreadable and a header count of 15, the topic line reads "topics: 12
// recovered, 1 record slot could not be read (the table counts 15 slots, deleted ones included)".
void DescribeTable(std::ostream& out, const char* noun, const recovery::TableRecovery& table) {
    out << "  " << noun << "s: ";
    if (!table.Found) {
        out << "none found\n";
        return;
    }
    out << table.Recovered << " recovered";
    if (table.Unreadable > 0) {
        out << ", " << Counted(table.Unreadable, "record slot") << " could not be read";
    }
    // Tests whether a header count is present, not its value, so a count of zero is still printed.
    if (table.HeaderSlots) {
        out << " (the table counts " << Counted(*table.HeaderSlots, "slot")
            << ", deleted ones included)";
    }
    out << '\n';
}

// The count covers the whole list, while the ids printed are limited by kIdsShown.
void DescribeUncertain(std::ostream& out, const char* noun, const std::vector<std::int32_t>& ids) {
    if (!ids.empty()) {
        out << "  " << Counted(static_cast<std::int64_t>(ids.size()), noun)
            << " found where damage had shifted the data, so they may differ from what was "
               "stored: check them (ids "
            << exchange::IdList(ids, kIdsShown) << ")\n";
    }
}

// The two table lines are always there; every later line appears only when it has something to
// tell.
std::string Report(const recovery::RecoveryReport& report) {
    std::ostringstream out;
    DescribeTable(out, "topic", report.Topics);
    DescribeTable(out, "article", report.Articles);
    if (!report.ArticlesWithoutBody.empty()) {
        out << "  "
            << Counted(static_cast<std::int64_t>(report.ArticlesWithoutBody.size()), "article")
            << " recovered without the text, which was damaged (ids "
            << exchange::IdList(report.ArticlesWithoutBody, kIdsShown) << ")\n";
    }
    DescribeUncertain(out, "topic", report.UncertainTopics);
    DescribeUncertain(out, "article", report.UncertainArticles);
    for (const std::string& topic : report.RebuiltTopics) {
        out << "  topic '" << exchange::DisplayLine(topic)
            << "' made again from the name its articles give\n";
    }
    if (report.BrokeOff) {
        out << "  the compressed data broke off: "
            << Counted(static_cast<std::int64_t>(report.PayloadBytes), "byte") << " of the "
            << report.StatedLength
            << " it states could be expanded; what was stored after them is lost\n";
    }
    return out.str();
}

int RunRecover(const ParsedArguments& arguments, CommandContext& context) {
    const std::filesystem::path damaged = arguments.Positional(0);
    const std::string output = arguments.Positional(1);
    // A named output is checked before the input is opened or a password asked for, so a refusal
    // comes before any work.
    if (output != kStandardStream) {
        CheckOutputFile(output, damaged, arguments.Has("--force"));
    }
    const TInputDocument input(damaged, context);
    // An empty optional stands for a document that is not enciphered; it also keeps the password
    // hint out of the error below.
    const std::optional<std::string> key =
        input.Enciphered() ? std::optional<std::string>(context.ask_password()) : std::nullopt;
    const std::string bytes = ReadWholeFile(input.Path());
    // The span only points into bytes, which must therefore outlive this call.
    const recovery::RecoveredDocument recovered = recovery::RecoverDocument(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), key);
    const document::DocumentContents& contents = recovered.Contents;
    // Throwing here, ahead of WriteOutput, keeps an empty result from replacing an existing file.
    if (contents.Topics.empty() && contents.Articles.empty()) {
        throw std::runtime_error("nothing could be recovered from " + input.Name() +
                                 (key ? std::string(kPasswordHint) : std::string()));
    }
    // The JSON and the report use different streams, so they do not mix when the output is '-'.
    WriteOutput(output, exchange::ExportJson(contents), context);
    context.err << "recovered "
                << Counted(static_cast<std::int64_t>(contents.Topics.size()), "topic") << " and "
                << Counted(static_cast<std::int64_t>(contents.Articles.size()), "article")
                << " from " << input.Name() << '\n'
                << Report(recovered.Report);
    if (recovered.Report.Complete()) {
        context.err << "nothing was lost\n";
        return kExitOk;
    }
    context.err << "'qmr import' makes a new document of what was recovered\n";
    return kExitProblems;
}

}  // namespace

// The order of the two argument names must match the positions RunRecover reads.
Command RecoverCommand() {
    return Command{
        "recover",
        "save what a damaged document still holds",
        "Salvages every topic and article a damaged document still holds and writes them\n"
        "as JSON, which 'qmr import' makes a new document of. The damaged file is only\n"
        "read. Compressed data is expanded as far as it goes; every record whose stored\n"
        "bytes are sound is taken, with its text when every block of it is sound too\n"
        "(otherwise without, and the report names it). Topics whose records are lost\n"
        "are made again from the names their articles give. Reports what was saved and\n"
        "what was lost; exits with 1 when anything was lost. '-' reads the standard\n"
        "input or writes the standard output.",
        {"DAMAGED.qmr", "OUT.json"},
        {{"--force", "", "replace OUT.json if it exists"}},
        &RunRecover};
}

}  // namespace qm::cli
