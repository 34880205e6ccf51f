#pragma once

#include <string>
#include <vector>

#include "cli/command.h"

namespace qm::cli {

// Runs `qmr` with the arguments after the program name and returns its exit
// code. Every failure is reported on context.err; nothing escapes.
int RunQmr(const std::vector<std::string>& arguments, CommandContext& context);

}  // namespace qm::cli
