#pragma once

#include <exception>
#include <utility>

#include "app/user_prompts.h"

namespace qm::app {

// The program's standard error report: a failure that ends a command is
// shown as an error message with its text, and the program goes on.
void ReportError(TUserPrompts& prompts, std::exception_ptr error) noexcept;

// Runs a command, reporting what it raises.
template <typename Command>
void RunReported(TUserPrompts& prompts, Command&& command) noexcept {
    try {
        std::forward<Command>(command)();
    } catch (...) {
        ReportError(prompts, std::current_exception());
    }
}

}  // namespace qm::app
