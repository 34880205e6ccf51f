#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qm::cli {

// A command line the user has to correct; the message says what is wrong.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct OptionDefinition {
    // "--topic"; what the option is known by.
    std::string_view name;
    // Shown in help; empty for a flag that takes no value.
    std::string_view value_name;
    std::string_view help;
    // "-o" for "--output": the same option, shorter.
    std::string_view short_name = {};
};

// The arguments of one subcommand. Options may come anywhere, as
// "--name value" or "--name=value" (or by their short name); "--" ends
// them, and a lone "-" is an argument (standard input or output). "-h" or "--help"
// anywhere asks for help and nothing else is checked then.
class ParsedArguments {
public:
    ParsedArguments(const std::vector<std::string>& arguments,
                    const std::vector<OptionDefinition>& options,
                    const std::vector<std::string_view>& positional_names);

    bool HelpRequested() const { return help_; }
    bool Has(std::string_view option) const;
    std::optional<std::string> Value(std::string_view option) const;
    const std::string& Positional(std::size_t index) const { return positionals_.at(index); }

private:
    bool help_ = false;
    std::map<std::string, std::string, std::less<>> options_;
    std::vector<std::string> positionals_;
};

}  // namespace qm::cli
