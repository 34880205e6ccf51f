/*
 * Keeps one handler for the whole program and gives it the errors that can't be thrown any
 * further.
 */
#include "table/exception_handler.h"

#include <iostream>
#include <utility>

namespace qm::table {
namespace {

TExceptionHandler& CurrentHandler() {
    static TExceptionHandler handler;
    return handler;
}

}  // namespace

TExceptionHandler SetExceptionHandler(TExceptionHandler handler) {
    return std::exchange(CurrentHandler(), std::move(handler));
}

void HandleException(std::exception_ptr error) noexcept {
    try {
        if (CurrentHandler()) {
            // Called inside the try block: a handler that itself throws is reported below instead
            // of ending the program through noexcept.
            CurrentHandler()(error);
            return;
        }
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
    } catch (...) {
        std::cerr << "Unknown error\n";
    }
}

}  // namespace qm::table
