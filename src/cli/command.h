#pragma once

#include <functional>
#include <istream>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "cli/arguments.h"

namespace qm::cli {

enum ExitCode : int {
    kExitOk = 0,
    // The command ran and found what the user asked about wanting: problems
    // in a document, or nothing of the given id, topic name or search term.
    kExitProblems = 1,
    // A usage error, a refused change, or a file that could not be read or
    // written.
    kExitFailure = 2,
};

// The command did not do what was asked, for a reason that is no failure;
// exits with kExitProblems, so that scripts can tell it from one.
class NothingDone : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The record or topic a command names does not exist.
class NotFound : public NothingDone {
public:
    using NothingDone::NothingDone;
};

struct CommandContext {
    std::istream& in;
    std::ostream& out;
    std::ostream& err;
    // The password of an enciphered document, asked for only when one is
    // opened or made. Never taken from the command line, where other users
    // of the machine could read it.
    std::function<std::string()> ask_password;
    // Asks the question and returns the answer: true for yes. Fails when
    // there is nobody to ask.
    std::function<bool(const std::string& question)> confirm;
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
Command ShowCommand();
Command AddTopicCommand();
Command DeleteTopicCommand();
Command AddArticleCommand();
Command EditArticleCommand();
Command MoveArticleCommand();
Command DeleteArticleCommand();
Command RecoverCommand();

}  // namespace qm::cli
