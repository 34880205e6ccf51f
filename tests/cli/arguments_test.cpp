/*
 * Checks how a command line is split into options and positionals against tables of what a command
 * accepts. Parsing happens in the constructor, so well-formed lines are examined through the
 * resulting object and mistakes through the UsageError it throws.
 */
#include "cli/arguments.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace qm::cli {
namespace {

// An empty second string marks a flag such as --body, which refuses a value; the others require
// one.
const std::vector<OptionDefinition> kOptions{
    {"--topic", "NAME", ""}, {"--body", "", ""}, {"-o", "OUT", ""}};
const std::vector<std::string_view> kPositionals{"FILE", "TERM"};

TEST(Arguments, OptionsMayComeAnywhereInEitherForm) {
    // The value starts after the first equals sign, so "--topic=a=b" gives "a=b".
    const ParsedArguments parsed({"--topic=a=b", "file", "-o", "out", "term", "--body"}, kOptions,
                                 kPositionals);
    EXPECT_FALSE(parsed.HelpRequested());
    EXPECT_EQ(parsed.Value("--topic"), "a=b");
    EXPECT_EQ(parsed.Value("-o"), "out");
    EXPECT_TRUE(parsed.Has("--body"));
    EXPECT_EQ(parsed.Positional(0), "file");
    EXPECT_EQ(parsed.Positional(1), "term");
}

TEST(Arguments, DoubleDashEndsOptionsAndAnEmptyValueIsAValue) {
    // After "--" both "-file" and "--help" are positionals, so no help is requested. "--topic="
    // yields an empty value, which differs from the nullopt of an option not given.
    const ParsedArguments parsed({"--topic=", "--", "-file", "--help"}, kOptions, kPositionals);
    EXPECT_FALSE(parsed.HelpRequested());
    EXPECT_EQ(parsed.Value("--topic"), "");
    EXPECT_FALSE(parsed.Has("--body"));
    EXPECT_EQ(parsed.Value("-o"), std::nullopt);
    EXPECT_EQ(parsed.Positional(0), "-file");
    EXPECT_EQ(parsed.Positional(1), "--help");
}

TEST(Arguments, HelpWinsOverEveryOtherMistake) {
    // The unknown option comes first and both positionals are missing, yet the request for help
    // still prevails.
    EXPECT_TRUE(ParsedArguments({"--bogus", "-h"}, kOptions, kPositionals).HelpRequested());
    EXPECT_TRUE(ParsedArguments({"--help"}, kOptions, kPositionals).HelpRequested());
}

struct MistakeCase {
    std::vector<std::string> arguments;
    const char* message;
};

// GoogleTest finds this by argument-dependent lookup and shows the arguments when a case fails.
void PrintTo(const MistakeCase& c, std::ostream* os) {
    for (const std::string& argument : c.arguments) {
        *os << argument << ' ';
    }
}

class ArgumentMistake : public ::testing::TestWithParam<MistakeCase> {};

TEST_P(ArgumentMistake, IsAUsageErrorThatSaysWhy) {
    // Catching the exception by hand allows its text to be checked, which EXPECT_THROW does not.
    try {
        ParsedArguments(GetParam().arguments, kOptions, kPositionals);
        FAIL() << "accepted";
    } catch (const UsageError& error) {
        EXPECT_THAT(error.what(), ::testing::HasSubstr(GetParam().message));
    }
}

// In the third case "--" follows an option that needs a value and is not taken as that value.
INSTANTIATE_TEST_SUITE_P(
    Cases, ArgumentMistake,
    ::testing::Values(MistakeCase{{"f", "t", "--bogus"}, "unknown option --bogus"},
                      MistakeCase{{"f", "t", "--topic"}, "--topic needs a value (NAME)"},
                      MistakeCase{{"f", "--topic", "--", "t"}, "--topic needs a value"},
                      MistakeCase{{"f", "t", "--body=yes"}, "--body takes no value"},
                      MistakeCase{{"f", "t", "-o", "a", "-o", "b"}, "-o given twice"},
                      MistakeCase{{"f"}, "expected FILE TERM, got 1 argument"},
                      MistakeCase{{"f", "t", "u"}, "expected FILE TERM, got 3 arguments"}));

TEST(Arguments, ACommandWithoutPositionalsRefusesOne) {
    EXPECT_THROW(ParsedArguments({"x"}, {}, {}), UsageError);
}

}  // namespace
}  // namespace qm::cli
