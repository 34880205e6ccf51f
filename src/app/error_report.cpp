/*
 * Turns a caught exception into an error prompt, with a general text for what is not a
 * std::exception and standard error as the last resort when the prompt itself throws.
 */
#include "app/error_report.h"

#include <cstdio>

#include "app/stored_text.h"

namespace qm::app {

void ReportError(TUserPrompts& prompts, std::exception_ptr error) noexcept {
    QString text = QStringLiteral("An unexpected error occurred.");
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& failure) {
        text = MessageText(failure.what());
    } catch (...) {
    }
    try {
        prompts.Message(TMessageKind::Error, text, QMessageBox::Ok);
    } catch (...) {
        std::fprintf(stderr, "quillmere: %s\n", text.toLocal8Bit().constData());
    }
}

}  // namespace qm::app
