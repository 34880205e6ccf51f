#pragma once

#include <exception>
#include <functional>

namespace qm::table {

// Where failures go that must not escape (a stream's final notification runs in
// a destructor): the program's standard error report. Until one is set they are
// written to the standard error stream.
using TExceptionHandler = std::function<void(std::exception_ptr)>;

// Installs a handler and returns the one it replaces (empty for the default).
TExceptionHandler SetExceptionHandler(TExceptionHandler handler);
void HandleException(std::exception_ptr error) noexcept;

}  // namespace qm::table
