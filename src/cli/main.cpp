/*
 * Binds the standard streams and the terminal prompts into a context and hands RunQmr the
 * arguments after the program name.
 */
#include <iostream>

#include "cli/qmr.h"
#include "cli/terminal_prompts.h"

int main(int argc, char** argv) {
    qm::cli::CommandContext context{std::cin, std::cout, std::cerr,
                                    &qm::cli::PasswordFromEnvironmentOrTerminal,
                                    &qm::cli::ConfirmOnTerminal};
    return qm::cli::RunQmr({argv + 1, argv + argc}, context);
}
