#include "cli/case_fold.h"

#include <gtest/gtest.h>

#include <utility>

namespace qm::cli {
namespace {

class CaseFold : public ::testing::TestWithParam<std::pair<const char*, const char*>> {};

TEST_P(CaseFold, LowersWhatTheCodePageHolds) {
    EXPECT_EQ(FoldCase(GetParam().first), GetParam().second);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CaseFold,
    ::testing::Values(std::pair{"Hello WORLD 42", "hello world 42"},
                      // É, Š, Œ, Ž, Ÿ and their small forms
                      std::pair{"\xC3\x89\xC5\xA0\xC5\x92\xC5\xBD\xC5\xB8",
                                "\xC3\xA9\xC5\xA1\xC5\x93\xC5\xBE\xC3\xBF"},
                      // ß, the multiplication sign and a character outside the code page
                      std::pair{"\xC3\x9F\xC3\x97\xE4\xB8\xAD", "\xC3\x9F\xC3\x97\xE4\xB8\xAD"},
                      // malformed bytes pass through untouched
                      std::pair{"A\xFF\xC3", "a\xFF\xC3"}));

}  // namespace
}  // namespace qm::cli
