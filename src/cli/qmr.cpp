/*
 * Picks help, the version or a command from the first argument, runs it and turns the outcome into
 * an exit code. RunQmr calls Dispatch, which looks the name up in the table from Commands and
 * passes the remaining arguments to RunCommand, where exceptions become messages on err. The same
 * table feeds the usage texts, so a command added to it appears in lookup and help alike. A failed
 * flush at the end overrides the command's own code.
 */
#include "cli/qmr.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace qm::cli {
namespace {

// Built on the first call and kept for the rest of the run, so the pointers FindCommand returns
// stay valid. The order here is the order in the usage text.
const std::vector<Command>& Commands() {
    static const std::vector<Command> commands{
        InfoCommand(),          CheckCommand(),      ListCommand(),        SearchCommand(),
        ShowCommand(),          ExportCommand(),     ImportCommand(),      AddTopicCommand(),
        DeleteTopicCommand(),   AddArticleCommand(), EditArticleCommand(), MoveArticleCommand(),
        DeleteArticleCommand(), RecoverCommand()};
    return commands;
}

// Fills up to `width` but leaves at least two spaces after the text. With a width of 16, "list"
// gets 12 spaces, while a name of 15 characters grows to 17 and pushes its help text along.
std::string Padded(std::string text, std::size_t width) {
    text.resize(std::max(width, text.size() + 2), ' ');
    return text;
}

std::string ProgramUsage() {
    std::string usage =
        "Usage: qmr [--help] [--version] COMMAND [ARGUMENTS]\n"
        "\n"
        "Reads and writes Quillmere article documents (.qmr) without the desktop program.\n"
        "\n"
        "Commands:\n";
    for (const Command& command : Commands()) {
        usage += "  " + Padded(std::string(command.name), 16) + std::string(command.summary) + '\n';
    }
    usage +=
        "\n"
        "Run 'qmr help COMMAND' or 'qmr COMMAND --help' for the arguments of a command.\n"
        "Where a file is read or written, '-' stands for the standard input or output.\n"
        "An enciphered document's password is taken from the environment variable\n"
        "QMR_PASSWORD, or asked for on the terminal.\n"
        "Exit status: 0 ok; 1 problems found, or no such id, topic or match; 2 a usage\n"
        "error, a refused change or a file that cannot be used.\n";
    return usage;
}

std::string CommandUsage(const Command& command) {
    std::string usage = "Usage: qmr " + std::string(command.name);
    for (const std::string_view positional : command.positionals) {
        usage += ' ' + std::string(positional);
    }
    for (const OptionDefinition& option : command.options) {
        // The synopsis shows the short name where there is one; the list below gives both.
        usage += " [" + std::string(option.short_name.empty() ? option.name : option.short_name);
        usage += option.value_name.empty() ? "]" : ' ' + std::string(option.value_name) + ']';
    }
    usage += "\n\n" + std::string(command.description) + "\n\nOptions:\n";
    std::vector<std::pair<std::string, std::string_view>> lines;
    for (const OptionDefinition& option : command.options) {
        // Four spaces take the place of a missing "-x, ", so that the long names line up.
        std::string name =
            option.short_name.empty() ? "    " : std::string(option.short_name) + ", ";
        name += option.name;
        name += option.value_name.empty() ? "" : ' ' + std::string(option.value_name);
        lines.emplace_back(std::move(name), option.help);
    }
    // Help is not among the command's own options, so its line is added here.
    lines.emplace_back("-h, --help", "show this help");
    // The longest name plus a gap of two sets the column. For import the names are 11, 14 and 10
    // characters long with their indent, so the width is 16.
    std::size_t width = 0;
    for (const auto& line : lines) {
        width = std::max(width, line.first.size() + 2);
    }
    for (const auto& [name, help] : lines) {
        usage += "  " + Padded(name, width) + std::string(help) + '\n';
    }
    return usage;
}

int RunCommand(const Command& command, const std::vector<std::string>& arguments,
               CommandContext& context) {
    const std::string prefix = "qmr " + std::string(command.name) + ": ";
    try {
        const ParsedArguments parsed(arguments, command.options, command.positionals);
        // Answered before the command runs, so asking for help opens no file.
        if (parsed.HelpRequested()) {
            context.out << CommandUsage(command);
            return kExitOk;
        }
        return command.run(parsed, context);
    } catch (const UsageError& error) {
        context.err << prefix << error.what() << "\nTry 'qmr " << command.name << " --help'.\n";
    } catch (const NothingDone& error) {
        // Returns its own code here, while the handlers before and after it fall through to
        // kExitFailure. It must stay ahead of the std::exception handler, which would otherwise
        // take it.
        context.err << prefix << error.what() << '\n';
        return kExitProblems;
    } catch (const std::exception& error) {
        context.err << prefix << error.what() << '\n';
    }
    return kExitFailure;
}

const Command* FindCommand(std::string_view name) {
    const auto& commands = Commands();
    const auto command = std::find_if(commands.begin(), commands.end(),
                                      [name](const Command& c) { return c.name == name; });
    return command == commands.end() ? nullptr : &*command;
}

int UnknownCommand(std::string_view name, CommandContext& context) {
    context.err << "qmr: unknown command '" << name << "'\nTry 'qmr --help'.\n";
    return kExitFailure;
}

// Everything but a command: help, the version, or a mistake.
int RunProgramOption(const std::vector<std::string>& arguments, CommandContext& context) {
    // Dispatch calls this only when the first argument is one of the four words it tests for. So
    // the list is not empty, and what remains after the help branches is --version.
    const std::string& first = arguments.front();
    if (first == "-h" || first == "--help") {
        context.out << ProgramUsage();
        return kExitOk;
    }
    if (first == "help") {
        if (arguments.size() == 1) {
            context.out << ProgramUsage();
            return kExitOk;
        }
        if (arguments.size() > 2) {
            context.err << "qmr help: name one command\n";
            return kExitFailure;
        }
        const Command* command = FindCommand(arguments[1]);
        if (command == nullptr) {
            return UnknownCommand(arguments[1], context);
        }
        context.out << CommandUsage(*command);
        return kExitOk;
    }
    if (arguments.size() > 1) {
        context.err << "qmr: " << first << " takes no arguments\nTry 'qmr --help'.\n";
        return kExitFailure;
    }
    context.out << "qmr " << QM_VERSION << '\n';
    return kExitOk;
}

int Dispatch(const std::vector<std::string>& arguments, CommandContext& context) {
    if (arguments.empty()) {
        // The same text as for --help, but on err and with a failing code, since no command was
        // named.
        context.err << ProgramUsage();
        return kExitFailure;
    }
    const std::string& first = arguments.front();
    if (first == "-h" || first == "--help" || first == "help" || first == "--version") {
        return RunProgramOption(arguments, context);
    }
    const Command* command = FindCommand(first);
    if (command == nullptr) {
        return UnknownCommand(first, context);
    }
    // The command's name is dropped, so "list a.qmr" passes on only "a.qmr".
    return RunCommand(*command, {arguments.begin() + 1, arguments.end()}, context);
}

}  // namespace

int RunQmr(const std::vector<std::string>& arguments, CommandContext& context) {
    const int code = Dispatch(arguments, context);
    // Output that never arrived (a full disk, a closed pipe) is a failure
    // however well the command went.
    context.out.flush();
    // The stream keeps its error state, so a write that failed in the middle of a command shows up
    // here too.
    if (!context.out) {
        context.err << "qmr: cannot write to the standard output\n";
        return kExitFailure;
    }
    return code;
}

}  // namespace qm::cli
