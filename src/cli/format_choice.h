#pragma once

#include <span>
#include <string>

#include "cli/arguments.h"

namespace qm::cli {

// The format --format names among `formats` (each with a `name` and an
// `alias`, which may be empty), the first one when the option is absent; a
// name not among them is a usage error that lists the choices.
template <typename Format>
const Format& ChosenFormat(const ParsedArguments& arguments, std::span<const Format> formats) {
    const std::string name = arguments.Value("--format").value_or(std::string(formats[0].name));
    std::string choices;
    for (std::size_t i = 0; i < formats.size(); ++i) {
        if (formats[i].name == name || (!formats[i].alias.empty() && formats[i].alias == name)) {
            return formats[i];
        }
        choices += i == 0 ? "" : i + 1 == formats.size() ? " or " : ", ";
        choices += formats[i].name;
    }
    throw UsageError("unknown format '" + name + "' (" + choices + ")");
}

}  // namespace qm::cli
