#include <iostream>

#include "cli/password_prompt.h"
#include "cli/qmr.h"

int main(int argc, char** argv) {
    qm::cli::CommandContext context{std::cout, std::cerr,
                                    &qm::cli::PasswordFromEnvironmentOrTerminal};
    return qm::cli::RunQmr({argv + 1, argv + argc}, context);
}
