#pragma once

#include <string>

namespace qm::cli {

// The value of QMR_PASSWORD when it is set; otherwise asks on the
// controlling terminal with echo turned off. Without either it fails with a
// message that says how to give the password.
std::string PasswordFromEnvironmentOrTerminal();

}  // namespace qm::cli
