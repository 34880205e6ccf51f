#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/arguments.h"

namespace qm::cli {

enum ExitCode : int {
    kExitOk = 0,
    // The command ran and found what the user asked about wanting: problems
    // in a document, or no topic of the given name.
    kExitProblems = 1,
    // A usage error, or a file that could not be read or written.
    kExitFailure = 2,
};

struct CommandContext {
    std::ostream& out;
    std::ostream& err;
    // The password of an enciphered document, asked for only when one is
    // opened. Never taken from the command line, where other users of the
    // machine could read it.
    std::function<std::string()> ask_password;
};

struct Command {
    std::string_view name;
    std::string_view summary;
    std::string_view description;
    std::vector<std::string_view> positionals;
    std::vector<OptionDefinition> options;
    int (*run)(const ParsedArguments& arguments, CommandContext& context);
};

// One per subcommand, each in its own file.
Command InfoCommand();
Command CheckCommand();
Command ListCommand();
Command SearchCommand();
Command ExportCommand();
Command ImportCommand();

}  // namespace qm::cli
