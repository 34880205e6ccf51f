/*
 * Checks how engine errors are raised and how their messages are put together from a code and the
 * context of table, field, index and extra text. RaiseRecorded stores the code and context before
 * throwing, while RaiseCode throws with the context stored last and leaves that record alone. This
 * record outlives a single call, so the tests that depend on it first record an error of their
 * own. The two catch helpers turn a throw into a returned error whose text and entries can be
 * examined.
 */
#include "engine/engine_error.h"

#include <gtest/gtest.h>

#include <string>

namespace qm::engine {
namespace {

EEngineError CatchRecorded(std::uint16_t code, const std::string& table, const std::string& field,
                           const std::string& extra, const std::string& index) {
    try {
        RaiseRecorded(code, table, field, extra, index);
    } catch (const EEngineError& e) {
        // Returns a copy, which stays valid after the handler ends.
        return e;
    }
    // ADD_FAILURE marks the test as failed without leaving the function, so a value must still be
    // returned below.
    ADD_FAILURE() << "RaiseRecorded returned";
    return EEngineError(code);
}

EEngineError CatchCode(std::uint16_t code) {
    try {
        RaiseCode(code);
    } catch (const EEngineError& e) {
        return e;
    }
    ADD_FAILURE() << "RaiseCode returned";
    return EEngineError(code);
}

struct MessageCase {
    std::uint16_t code;
    const char* expected;
};

class EngineErrorMessage : public ::testing::TestWithParam<MessageCase> {};

TEST_P(EngineErrorMessage, FillsContextInTableOrder) {
    const auto& c = GetParam();
    // All four strings are given for every code, so a message shows which of them its text uses
    // and in what order. Code 10023 names field, index and table, while 10758 uses none.
    const auto e = CatchRecorded(c.code, "cat.dat", "Title", "bad token", "index");
    EXPECT_STREQ(e.what(), c.expected);
    // Stops the test before the lines below index an empty list.
    ASSERT_EQ(e.Entries().size(), 1u);
    EXPECT_EQ(e.Entries()[0].Code, c.code);
    EXPECT_EQ(e.ErrorCode(), c.code);
    EXPECT_EQ(LastErrorCode(), c.code);
}

// The last two codes have no text of their own and fall back to the unknown error message, up to
// the largest 16-bit code.
INSTANTIATE_TEST_SUITE_P(
    Codes, EngineErrorMessage,
    ::testing::Values(
        MessageCase{8709, "Engine Error # 8709 No current record in table 'cat.dat'"},
        MessageCase{9729, "Engine Error # 9729 Duplicate key found in index 'index' of table 'cat.dat'"},
        MessageCase{10023,
                    "Engine Error # 10023 Invalid field number 'Title' specified in index 'index' "
                    "for table 'cat.dat'"},
        MessageCase{10051, "Engine Error # 10051 Filter error for table 'cat.dat' - bad token"},
        MessageCase{11949, "Engine Error # 11949 SQL error - bad token"},
        MessageCase{10758, "Engine Error # 10758 Engine not initialized"},
        MessageCase{11016,
                    "Engine Error # 11016 There is insufficient operating system memory available "
                    "for the current operation"},
        MessageCase{9999, "Engine Error # 9999 Unknown error occurred with table 'cat.dat'"},
        MessageCase{65535, "Engine Error # 65535 Unknown error occurred with table 'cat.dat'"}));

TEST(EngineError, RaiseCodeTakesContextOfLastRecordedError) {
    // The returned error isn't needed; the call is made to leave 'cat.dat' behind as context.
    CatchRecorded(13060, "cat.dat", "", "", "");
    const auto e = CatchCode(8709);
    EXPECT_STREQ(e.what(), "Engine Error # 8709 No current record in table 'cat.dat'");
    EXPECT_EQ(LastErrorCode(), 13060) << "RaiseCode must not touch the record";
}

TEST(EngineError, RecordingReplacesEveryContextString) {
    CatchRecorded(9732, "old.dat", "OldField", "", "");
    // The empty field must overwrite 'OldField'. The later 9732 message shows this with its empty
    // quotes.
    const auto e = CatchRecorded(9729, "new.dat", "", "", "primary");
    EXPECT_STREQ(e.what(), "Engine Error # 9729 Duplicate key found in index 'primary' of table 'new.dat'");
    EXPECT_STREQ(CatchCode(9732).what(),
                 "Engine Error # 9732 A value must be provided for the field '' in table 'new.dat'");
}

TEST(EngineError, LongContextIsCutTo254Characters) {
    const std::string table(300, 't');
    const auto e = CatchRecorded(8709, table, "", "", "");
    // The words before the name take 28 characters, so 226 of the 300 letters fit into 254 and the
    // closing quote is lost. The 255 letters here are simply more than enough before the cut.
    const std::string text = "No current record in table '" + std::string(255, 't');
    ASSERT_EQ(e.Entries()[0].Message, text.substr(0, 254));
    // The limit covers the entry's message alone. The prefix of 20 characters comes on top, giving
    // 274 in all.
    EXPECT_EQ(std::string(e.what()), "Engine Error # 8709 " + text.substr(0, 254));
}

TEST(EngineError, RaiseIfErrorIgnoresZeroOnly) {
    EXPECT_NO_THROW(RaiseIfError(0));
    EXPECT_THROW(RaiseIfError(8706), EEngineError);
    // Catching the base class shows that code handling general database errors also gets engine
    // errors. If nothing were thrown this block would pass silently, which the EXPECT_THROW above
    // rules out.
    try {
        RaiseIfError(8706);
    } catch (const EDatabaseError& e) {
        // rfind with position 0 tests for a prefix. The rest of the text is left open, as it may
        // depend on context recorded earlier.
        EXPECT_EQ(std::string(e.what()).rfind("Engine Error # 8706 ", 0), 0u);
    }
}

}  // namespace
}  // namespace qm::engine
