#include "cli/terminal_prompts.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace qm::cli {
namespace {

// The terminal prompt needs a person at a terminal; the environment is what
// scripts use, and it must win over any prompt.
TEST(PasswordPrompt, TakesThePasswordFromTheEnvironment) {
    ASSERT_EQ(::setenv("QMR_PASSWORD", "correct horse", 1), 0);
    EXPECT_EQ(PasswordFromEnvironmentOrTerminal(), "correct horse");
    ASSERT_EQ(::setenv("QMR_PASSWORD", "", 1), 0);
    EXPECT_EQ(PasswordFromEnvironmentOrTerminal(), "");
    ::unsetenv("QMR_PASSWORD");
}

}  // namespace
}  // namespace qm::cli
