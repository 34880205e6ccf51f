#pragma once

#include <string>

namespace qm::cli {

// The value of QMR_PASSWORD when it is set; otherwise asks on the
// controlling terminal with echo turned off. Without either it fails with a
// message that says how to give the password.
std::string PasswordFromEnvironmentOrTerminal();

// Asks the question on the controlling terminal; true when the answer is
// yes. Without a terminal it fails with a message that names --yes.
bool ConfirmOnTerminal(const std::string& question);

}  // namespace qm::cli
