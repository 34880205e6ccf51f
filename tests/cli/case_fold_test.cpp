#include "cli/case_fold.h"

#include <gtest/gtest.h>

#include <utility>

namespace qm::cli {
namespace {

class FoldsForSearch : public ::testing::TestWithParam<std::pair<const char*, const char*>> {};

TEST_P(FoldsForSearch, LowersAndDropsAccentsOfWhatTheCodePageHolds) {
    EXPECT_EQ(FoldForSearch(GetParam().first), GetParam().second);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FoldsForSearch,
    ::testing::Values(std::pair{"Hello WORLD 42", "hello world 42"},
                      // Über, é, Š, Œ, Ž, Ÿ, Æ, Ø, Ñ, Ç, þ
                      std::pair{"\xC3\x9C"
                                "ber \xC3\xA9\xC5\xA0\xC5\x92\xC5\xBD\xC5\xB8\xC3\x86\xC3\x98"
                                "\xC3\x91\xC3\x87\xC3\xBE",
                                "uber esoezyaeoncth"},
                      // ß, the multiplication sign, the euro sign and a character
                      // outside the code page
                      std::pair{"\xC3\x9F\xC3\x97\xE2\x82\xAC\xE4\xB8\xAD",
                                "ss\xC3\x97\xE2\x82\xAC\xE4\xB8\xAD"},
                      // malformed bytes pass through untouched
                      std::pair{"A\xFF\xC3", "a\xFF\xC3"}));

}  // namespace
}  // namespace qm::cli
