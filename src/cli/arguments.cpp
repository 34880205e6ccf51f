/*
 * Sorts the words of a command line into options and positionals, all in the constructor; the
 * lookups afterwards only read the result. A first pass looks for a help request in front of "--"
 * and, on finding one, ends the parsing with both collections empty. Otherwise one walk handles
 * the words in order, and the number of positionals is checked last.
 */
#include "cli/arguments.h"

#include <algorithm>

namespace qm::cli {
namespace {

bool IsHelp(std::string_view argument) {
    return argument == "-h" || argument == "--help";
}

const OptionDefinition* FindOption(const std::vector<OptionDefinition>& options,
                                   std::string_view name) {
    const auto found =
        std::find_if(options.begin(), options.end(), [name](const OptionDefinition& option) {
            // An option without a short name holds an empty one, which must not count as a match.
            return option.name == name || (!option.short_name.empty() && option.short_name == name);
        });
    return found == options.end() ? nullptr : &*found;
}

std::string ExpectedPositionals(const std::vector<std::string_view>& names) {
    if (names.empty()) {
        return "no arguments";
    }
    std::string expected;
    for (const std::string_view name : names) {
        expected += expected.empty() ? "" : " ";
        expected += name;
    }
    return expected;
}

}  // namespace

ParsedArguments::ParsedArguments(const std::vector<std::string>& arguments,
                                 const std::vector<OptionDefinition>& options,
                                 const std::vector<std::string_view>& positional_names) {
    const auto options_end = std::find(arguments.begin(), arguments.end(), "--");
    // Positional would throw after this return, so a caller has to ask HelpRequested first.
    if (std::any_of(arguments.begin(), options_end, IsHelp)) {
        help_ = true;
        return;
    }
    for (auto it = arguments.begin(); it != arguments.end(); ++it) {
        const std::string& argument = *it;
        if (it == options_end) {
            // Skips the "--" itself and takes the rest unexamined, even words that begin with '-'.
            positionals_.insert(positionals_.end(), it + 1, arguments.end());
            break;
        }
        // The size test lets a lone "-" and an empty argument through as positionals.
        if (argument.size() < 2 || argument[0] != '-') {
            positionals_.push_back(argument);
            continue;
        }
        const std::size_t equals = argument.find('=');
        // Splits at the first '=' only: "--title=a=b" gives "--title" and later the value "a=b".
        // Without '=' the whole argument is the name.
        const std::string given = argument.substr(0, equals);
        const OptionDefinition* option = FindOption(options, given);
        if (option == nullptr) {
            throw UsageError("unknown option " + given);
        }
        // Stored under the long name, so "-o x --output y" counts as given twice and lookups need
        // only the long form.
        const std::string name(option->name);
        if (options_.count(name) != 0) {
            throw UsageError(name + " given twice");
        }
        std::string value;
        if (option->value_name.empty()) {
            if (equals != std::string::npos) {
                throw UsageError(given + " takes no value");
            }
        } else if (equals != std::string::npos) {
            value = argument.substr(equals + 1);
        } else if (it + 1 != arguments.end() && it + 1 != options_end) {
            // Takes the next word even when it starts with '-', which lets "--output -" work but
            // also makes "--title --force" a title of "--force".
            value = *++it;
        } else {
            throw UsageError(given + " needs a value (" + std::string(option->value_name) + ")");
        }
        options_.emplace(name, std::move(value));
    }
    if (positionals_.size() != positional_names.size()) {
        throw UsageError("expected " + ExpectedPositionals(positional_names) + ", got " +
                         std::to_string(positionals_.size()) + " argument" +
                         (positionals_.size() == 1 ? "" : "s"));
    }
}

bool ParsedArguments::Has(std::string_view option) const {
    return options_.find(option) != options_.end();
}

std::optional<std::string> ParsedArguments::Value(std::string_view option) const {
    const auto found = options_.find(option);
    if (found == options_.end()) {
        return std::nullopt;
    }
    return found->second;
}

}  // namespace qm::cli
