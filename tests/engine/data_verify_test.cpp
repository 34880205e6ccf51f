/*
 * Checks that a damaged data file is refused with the right error code, either when it is verified
 * or already when it is opened. The parameterized test writes two records, applies one change to
 * the stored bytes, reopens the file and compares the code that verification raises. The changes
 * aim at one rule at a time and leave the file openable, since the reopening happens outside the
 * check. The last test covers damage that stops the opening itself, and mostly also that the file
 * is closed again afterwards.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "data_test_support.h"
#include "engine/data_file.h"
#include "engine/engine_error_codes.h"

namespace qm::engine {
namespace {

using testing::ArticleFields;
using testing::DataFileFixture;
using testing::RaisedCode;

// One kind of damage to a flushed articles data file holding two records.
struct Damage {
    // Becomes part of the test's name, so it must be unique and made of letters and digits.
    const char* name;
    std::function<void(DataFileFixture&)> apply;
    // 0 means that verification has to pass.
    std::uint16_t expected;
};

// The fixture already derives from Test, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in a second Test base.
class DamagedDataFile : public DataFileFixture, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedDataFile, FailsVerification) {
    Create(ArticleFields());
    AddRecord();
    AddRecord();
    // The patches work on stored bytes, so the two records and the header must be written first.
    Flush();
    GetParam().apply(*this);
    // Also closes the file for the undamaged case, where no patch has done so.
    Reopen();
    EXPECT_EQ(RaisedCode([&] { file_->VerifyDataFile(); }), GetParam().expected);
}

// This and the next two functions stand outside the fixture, which is why its patch methods are
// public.
void Header(DataFileFixture& f, const std::function<void(DataHeader&)>& change) {
    f.PatchHeader(change);
}

void Field(DataFileFixture& f, std::int32_t position,
           const std::function<void(FieldDescriptor&)>& change) {
    f.PatchDescriptor(position, change);
}

void Tail(DataFileFixture& f, std::int64_t offset, const std::vector<std::uint8_t>& bytes) {
    f.PatchFile(offset, bytes);
}

// The slots begin at byte 4735, after the header and six descriptors, and two records of 676 bytes
// end at 6087. A change to ArticleFields moves this value.
const std::int64_t kEndOfSlots = 4735 + 2 * 676;

INSTANTIATE_TEST_SUITE_P(
    Verify, DamagedDataFile,
    ::testing::Values(
        Damage{"Undamaged", [](auto&) {}, 0},
        Damage{"ValidMinimumText",
               [](auto& f) { Field(f, 1, [](auto& d) { d.MinValue = " -12 "; }); }, 0},
        Damage{"OtherVersion", [](auto& f) { Header(f, [](auto& h) { h.Version = 3; }); },
               kWrongVersion},
        Damage{"OtherLanguage", [](auto& f) { Header(f, [](auto& h) { h.Language = 0x0409; }); },
               kLanguageUnavailable},
        Damage{"PartialSlot",
               [](auto& f) {
                   // Three bytes past 6087 leave a length that isn't a whole number of slots.
                   Tail(f, kEndOfSlots, {1, 2, 3});
               },
               kHeaderCorrupt},
        Damage{"ExtraSlot", [](auto& f) { Tail(f, kEndOfSlots + 675, {0}); }, kHeaderCorrupt},
        Damage{"NextNumberAhead",
               [](auto& f) { Header(f, [](auto& h) { h.NextRecordNumber = 4; }); }, kHeaderCorrupt},
        Damage{"RecordSizeOff", [](auto& f) { Header(f, [](auto& h) { h.RecordSize = 677; }); },
               kHeaderCorrupt},
        Damage{"BlobCountOff", [](auto& f) { Header(f, [](auto& h) { h.BlobFieldCount = 0; }); },
               kHeaderCorrupt},
        Damage{"BlobBlockTooSmall",
               [](auto& f) { Header(f, [](auto& h) { h.BlobBlockSize = 63; }); }, kHeaderCorrupt},
        Damage{"DuplicateNameIgnoringCase",
               [](auto& f) { Field(f, 4, [](auto& d) { d.Name = "category"; }); }, kHeaderCorrupt},
        Damage{"NameStartsWithDigit",
               [](auto& f) { Field(f, 4, [](auto& d) { d.Name = "4Source"; }); }, kHeaderCorrupt},
        Damage{"BlankName", [](auto& f) { Field(f, 4, [](auto& d) { d.Name = "   "; }); },
               kHeaderCorrupt},
        Damage{"NumberNotPosition",
               [](auto& f) { Field(f, 4, [](auto& d) { d.FieldNumber = 9; }); }, kHeaderCorrupt},
        Damage{"DuplicateNumber", [](auto& f) { Field(f, 4, [](auto& d) { d.FieldNumber = 2; }); },
               kHeaderCorrupt},
        Damage{"TypeZero", [](auto& f) { Field(f, 3, [](auto& d) { d.Type = 0; }); },
               kHeaderCorrupt},
        Damage{"StringTooLong",
               [](auto& f) {
                   // Both sizes change together, 251 characters plus the terminator, so the two
                   // still agree with each other and the length itself is at fault.
                   Field(f, 6, [](auto& d) {
                       d.DeclaredSize = 251;
                       d.PhysicalSize = 252;
                   });
               },
               kHeaderCorrupt},
        Damage{"SizedInteger", [](auto& f) { Field(f, 1, [](auto& d) { d.DeclaredSize = 10; }); },
               kHeaderCorrupt},
        Damage{"PhysicalSizeOff", [](auto& f) { Field(f, 3, [](auto& d) { d.PhysicalSize = 9; }); },
               kHeaderCorrupt},
        Damage{"DecimalsOnString",
               [](auto& f) { Field(f, 2, [](auto& d) { d.DeclaredDecimals = 2; }); },
               kHeaderCorrupt},
        Damage{"AreaMoved", [](auto& f) { Field(f, 4, [](auto& d) { d.Offset = 71; }); },
               kHeaderCorrupt},
        Damage{"AutoIncMoved", [](auto& f) { Field(f, 1, [](auto& d) { d.Offset = 9; }); },
               kHeaderCorrupt},
        Damage{"BadMinimumText",
               [](auto& f) { Field(f, 1, [](auto& d) { d.MinValue = "twelve"; }); },
               kHeaderCorrupt}),
    [](const auto& info) { return std::string(info.param.name); });

// Each step repairs the header value that the step before it spoiled, so the next refusal comes
// from the new damage.
TEST_F(DataFileFixture, OpeningRefusesImpossibleHeadersAndClosesAgain) {
    Create(ArticleFields());
    Flush();
    PatchHeader([](DataHeader& h) { h.FieldCount = 1025; });
    // The new object hasn't opened anything, so the open under test reads the patched header.
    // Later steps reuse it, which also shows that a failed open can be followed by another.
    file_ = NewDataFile();
    EXPECT_EQ(RaisedCode([&] { file_->OpenDataFile(); }), kHeaderCorrupt);
    EXPECT_FALSE(file_->IsOpen());

    PatchHeader([](DataHeader& h) {
        h.FieldCount = 6;
        // Field areas start at byte 9, so a record of 8 bytes can't even hold what comes before
        // them.
        h.RecordSize = 8;
    });
    EXPECT_EQ(RaisedCode([&] { file_->OpenDataFile(); }), kHeaderCorrupt);
    EXPECT_FALSE(file_->IsOpen());

    PatchHeader([](DataHeader& h) {
        h.RecordSize = 676;
        // No records were added, so the file ends after six descriptors and reading a seventh runs
        // past its end. That is a read error, not a corrupt header.
        h.FieldCount = 7;
    });
    EXPECT_EQ(RaisedCode([&] { file_->OpenDataFile(); }), kReadError) << "descriptors cut short";
    EXPECT_FALSE(file_->IsOpen());

    PatchHeader([](DataHeader& h) { h.FieldCount = 6; });
    // Written as a raw byte, because a length that overruns its room can't be made by decoding and
    // encoding a descriptor.
    PatchFile(DescriptorOffset(2) + 2, {31});
    EXPECT_EQ(RaisedCode([&] { file_->OpenDataFile(); }), kHeaderCorrupt) << "name overruns";
    PatchFile(35, {51});
    EXPECT_EQ(RaisedCode([&] { file_->OpenDataFile(); }), kHeaderCorrupt) << "description overruns";
}

}  // namespace
}  // namespace qm::engine
