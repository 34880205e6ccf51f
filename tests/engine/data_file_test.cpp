/*
 * Exercises a data file from creation to reopening: header and descriptor bytes, record slots, the
 * chain of deleted slots, counters, locks, limits and scrambling. Many tests change the file
 * through file_, call Flush, and then inspect the raw bytes or Reopen and read back, so that what
 * reached the disk is checked apart from what is in memory. PatchHeader and PatchFile alter stored
 * bytes, and a Reopen follows before file_ is used again. The recurring 4735 and 676 are the first
 * slot offset and the record size of the articles table.
 */
#include "engine/data_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "data_test_support.h"
#include "engine/byte_order.h"
#include "engine/engine_error_codes.h"
#include "engine/field_codec.h"
#include "engine/record_scramble.h"

namespace qm::engine {
namespace {

using testing::ArticleFields;
using testing::DataFileFixture;
using testing::MakeField;
using testing::RaisedCode;
using testing::TopicFields;

// One table shape with the sizes its empty file must show; fileLength covers the header and
// descriptors, with no record slot.
struct DocumentTableCase {
    const char* name;
    std::vector<FieldDescriptor> fields;
    std::size_t fileLength;
    std::uint16_t recordSize;
    std::uint16_t blobFields;
};

class NewDocumentTable : public DataFileFixture,
                         public ::testing::WithParamInterface<DocumentTableCase> {};

TEST_P(NewDocumentTable, FirstFlushWritesTheDocumentHeader) {
    const DocumentTableCase& c = GetParam();
    Create(c.fields);
    EXPECT_EQ(file_->FileLength(), 0) << "nothing reaches the file before the flush";
    Flush();
    const auto bytes = FileBytes();
    ASSERT_EQ(bytes.size(), c.fileLength);

    // Starting from zeros means that the bytes not set below, such as the deleted chain head at 9,
    // must be zero in the file too.
    std::vector<std::uint8_t> expected(DataHeader::kSize, 0);
    PutLittleEndian<std::int32_t>(&expected[0], 1);
    PutLittleEndian<std::uint32_t>(&expected[4], 512);
    expected[8] = 4;
    PutLittleEndian<std::int32_t>(&expected[13], 1);
    PutLittleEndian<std::uint16_t>(&expected[21], c.recordSize);
    PutLittleEndian<std::uint16_t>(&expected[23], static_cast<std::uint16_t>(c.fields.size()));
    PutLittleEndian<std::uint16_t>(&expected[25], c.blobFields);
    PutLittleEndian<std::uint16_t>(&expected[107], 1);
    expected[111] = 1;
    PutLittleEndian<std::int64_t>(&expected[116], 20800);
    // The write time depends on the clock, so its eight bytes are copied from the file and checked
    // by range instead.
    std::copy(bytes.begin() + 27, bytes.begin() + 35, expected.begin() + 27);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + DataHeader::kSize),
              expected);
    // The stored number is a day count less 693594, so the two bounds accept day counts between
    // 40000 and 93594.
    const double written = GetLittleEndianDouble(&bytes[27]);
    EXPECT_LT(written, -600000.0) << "days since 1899 minus 693594";
    EXPECT_GT(written, -693594.0 + 40000.0);

    for (std::size_t i = 0; i < c.fields.size(); ++i) {
        FieldDescriptor stored;
        // Descriptors are numbered from 1, hence i + 1.
        ASSERT_TRUE(stored.DecodeFrom(std::span<const std::uint8_t>(bytes).subspan(
            DescriptorOffset(static_cast<std::int32_t>(i + 1)))));
        EXPECT_EQ(stored.Name, c.fields[i].Name);
        EXPECT_EQ(stored.Offset, c.fields[i].Offset);
        EXPECT_EQ(stored.PhysicalSize, c.fields[i].PhysicalSize);
        EXPECT_EQ(stored.Required, c.fields[i].Required);
    }

    Reopen();
    // RaisedCode gives 0 when the call raises nothing.
    EXPECT_EQ(RaisedCode([&] { file_->VerifyDataFile(); }), 0);
    EXPECT_EQ(file_->RecordSize(), c.recordSize);
    EXPECT_EQ(file_->NextRecordNumber(), 1);
    EXPECT_EQ(file_->ChangeCounter(), 1);
    // Byte 111 in the file is 1, yet a header just read counts as unmodified.
    EXPECT_FALSE(file_->HeaderModified());
}

// The lengths are 127 + 6 * 768 = 4735 and 127 + 3 * 768 = 2431: a 127-byte header and 768 bytes
// for each descriptor.
INSTANTIATE_TEST_SUITE_P(
    Document, NewDocumentTable,
    ::testing::Values(DocumentTableCase{"articles", ArticleFields(), 4735, 676, 1},
                      DocumentTableCase{"topics", TopicFields(), 2431, 113, 0}),
    [](const auto& info) { return std::string(info.param.name); });

class DataFileTest : public DataFileFixture {
protected:
    void SetUp() override { Create(ArticleFields()); }

    void PutTitle(TRecord& record, const std::string& title) {
        WriteFieldValue(file_->Descriptor(6), record.Image(), FieldValue(title));
    }
    // Copies one slot from the file on disk. A slot not wholly in the file gives an empty vector,
    // so flush the record before indexing the result.
    std::vector<std::uint8_t> SlotBytes(std::int32_t number) {
        const auto bytes = FileBytes();
        const auto at = static_cast<std::size_t>(SlotOffset(6, 676, number));
        if (at + 676 > bytes.size())
            return {};
        return {bytes.begin() + static_cast<std::ptrdiff_t>(at),
                bytes.begin() + static_cast<std::ptrdiff_t>(at + 676)};
    }
};

TEST_F(DataFileTest, RecordsReachTheirSlotsAndComeBack) {
    AddRecord([&](TRecord& r) { PutTitle(r, "first"); });
    AddRecord([&](TRecord& r) { PutTitle(r, "second"); });
    Flush();
    ASSERT_EQ(FileBytes().size(), 4735u + 2 * 676u);
    const auto slot = SlotBytes(2);
    EXPECT_EQ(slot[0], kRecordActive);
    // An active slot keeps its own number in bytes 1 to 4; a deleted slot keeps the link to the
    // next deleted one there.
    EXPECT_EQ(GetLittleEndian<std::int32_t>(&slot[1]), 2);
    EXPECT_EQ(GetLittleEndian<std::int32_t>(&slot[5]), 2) << "auto-increment value";
    // Field 6 starts at 424 with a flag byte, and its text follows from 425.
    EXPECT_EQ(slot[424], 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&slot[425])), "second");

    Reopen();
    file_->VerifyDataFile();
    TRecord* record = file_->FetchRecord(nullptr, 1, FetchDirection::Forward, false, true).Record;
    EXPECT_EQ(std::get<std::string>(*ReadFieldValue(file_->Descriptor(6), record->Image())),
              "first");
    EXPECT_EQ(record->AutoIncValue(), 1);
    EXPECT_EQ(record->PinCount(), 1);
    file_->ReleaseRecord(*record);
    // The record had a single pin, so this release is one too many.
    file_->ReleaseRecord(*record);
    EXPECT_EQ(record->PinCount(), 0) << "never below 0";
}

TEST_F(DataFileTest, FetchRefusesNumbersOutsideTheFile) {
    AddRecord();
    EXPECT_EQ(
        RaisedCode([&] { file_->FetchRecord(nullptr, 0, FetchDirection::Forward, false, false); }),
        kDataCorrupt);
    EXPECT_EQ(
        RaisedCode([&] { file_->FetchRecord(nullptr, -4, FetchDirection::Forward, false, false); }),
        kDataCorrupt);
    // With one record the next free number is 2, so 9 is beyond anything the file can supply.
    EXPECT_EQ(
        RaisedCode([&] { file_->FetchRecord(nullptr, 9, FetchDirection::Forward, false, false); }),
        kDataCorrupt);
}

TEST_F(DataFileTest, DeletedSlotsAreReusedLastDeletedFirst) {
    for (int i = 0; i < 6; ++i)
        AddRecord();
    Flush();
    for (std::int32_t n : {3, 5}) {
        TRecord* record =
            file_->FetchRecord(nullptr, n, FetchDirection::Forward, false, false).Record;
        // Deleting makes the slot the chain head and stores the old head as its link, so deleting
        // 3 and then 5 gives 5, 3, 0.
        file_->DeleteRecordSlot(*record);
        file_->ReleaseRecord(*record);
    }
    Flush();
    EXPECT_EQ(file_->Header().DeletedChainHead, 5);
    EXPECT_EQ(SlotBytes(5)[0], kRecordDeleted);
    EXPECT_EQ(GetLittleEndian<std::int32_t>(&SlotBytes(5)[1]), 3) << "5 links to 3";
    EXPECT_EQ(GetLittleEndian<std::int32_t>(&SlotBytes(3)[1]), 0) << "3 ends the chain";

    // Slots are taken from the head, which then moves to the link the slot held.
    EXPECT_EQ(AddRecord(), 5);
    EXPECT_EQ(file_->Header().DeletedChainHead, 3);
    EXPECT_EQ(AddRecord(), 3);
    EXPECT_EQ(file_->Header().DeletedChainHead, 0);
    Flush();
    EXPECT_EQ(FileBytes().size(), 4735u + 6 * 676u) << "the file did not grow";
    EXPECT_EQ(SlotBytes(3)[0], kRecordActive);
    EXPECT_EQ(GetLittleEndian<std::int32_t>(&SlotBytes(3)[1]), 3);
    // Records 1 to 6 used the values 1 to 6 and reused slot 5 took 7, so slot 3 gets 8: slot
    // numbers come back, auto-increment values do not.
    EXPECT_EQ(GetLittleEndian<std::int32_t>(&SlotBytes(3)[5]), 8) << "a fresh auto-increment value";
    // With the chain empty, numbering goes on at the end of the file.
    EXPECT_EQ(AddRecord(), 7);
}

TEST_F(DataFileTest, WithoutPrimaryIndexDeletedSlotsStayUnused) {
    owner_.PrimaryIndex = false;
    for (int i = 0; i < 3; ++i)
        AddRecord();
    for (std::int32_t n : {1, 2}) {
        TRecord* record =
            file_->FetchRecord(nullptr, n, FetchDirection::Forward, false, false).Record;
        file_->DeleteRecordSlot(*record);
        EXPECT_EQ(record->ChainLink(), 0) << "no chain is kept";
        file_->ReleaseRecord(*record);
    }
    // The head names the last slot deleted, but the next allocation clears it and takes a new
    // number instead.
    EXPECT_EQ(file_->Header().DeletedChainHead, 2);
    EXPECT_EQ(AddRecord(), 4);
    EXPECT_EQ(file_->Header().DeletedChainHead, 0);
}

TEST_F(DataFileTest, ChainLeadingToALiveRecordIsAbandoned) {
    for (int i = 0; i < 3; ++i)
        AddRecord();
    Flush();
    // Slot 2 holds an active record; reusing it on the word of the header would destroy live data.
    PatchHeader([](DataHeader& h) { h.DeletedChainHead = 2; });
    Reopen();
    EXPECT_EQ(AddRecord(), 4) << "live record 2 is not handed out";
    EXPECT_EQ(file_->Header().DeletedChainHead, 0);
    // Record 4 was never flushed, so the file still holds three records and 4 is the next number
    // again.
    PatchHeader([](DataHeader& h) { h.DeletedChainHead = 77; });
    Reopen();
    EXPECT_EQ(AddRecord(), 4) << "a head beyond the file is not followed";
}

TEST_F(DataFileTest, AutoIncrementWrapsToOne) {
    EXPECT_EQ(file_->NextAutoIncValue(), 1);
    EXPECT_EQ(file_->NextAutoIncValue(), 2);
    // The header keeps the last value given. Starting one below the 32-bit maximum shows the
    // maximum first and then the wrap, which passes over 0 and the negative numbers.
    file_->SetLastAutoIncValue(2147483646);
    EXPECT_EQ(file_->NextAutoIncValue(), 2147483647);
    EXPECT_EQ(file_->NextAutoIncValue(), 1);
    EXPECT_EQ(file_->NextBlobStamp(), 1);
    Flush();
    EXPECT_FALSE(file_->HeaderModified());
    // The wrap above left the last value at 1.
    file_->SetLastAutoIncValue(1);
    EXPECT_FALSE(file_->HeaderModified()) << "setting the same value is no change";
}

TEST_F(DataFileTest, EmptyingStartsNumberingAgainAndKeepsBlobStamps) {
    for (int i = 0; i < 500; ++i)
        AddRecord();
    // Takes stamp 1, which has to outlast the emptying so that the next stamp is not a repeat.
    file_->NextBlobStamp();
    Flush();
    file_->EmptyDataFile();
    Flush();
    // The slots are cut off while header and descriptors stay. The change counter starts over as
    // well.
    EXPECT_EQ(FileBytes().size(), 4735u);
    EXPECT_EQ(file_->ChangeCounter(), 1);
    EXPECT_EQ(file_->Header().BlobStamp, 1);
    EXPECT_EQ(AddRecord(), 1);
    TRecord* record = file_->FetchRecord(nullptr, 1, FetchDirection::Forward, false, false).Record;
    EXPECT_EQ(record->AutoIncValue(), 1);
    file_->ReleaseRecord(*record);
    Flush();
    Reopen();
    EXPECT_EQ(RaisedCode([&] { file_->VerifyDataFile(); }), 0);
}

TEST_F(DataFileTest, HeaderWritesAreCountedAndOnlyWhenChanged) {
    Flush();
    // The second flush finds an unmodified header and leaves the counter alone.
    Flush();
    EXPECT_EQ(file_->ChangeCounter(), 1);
    file_->WriteDataHeader(true);
    EXPECT_EQ(file_->ChangeCounter(), 2);
    EXPECT_EQ(FileBytes()[111], 0) << "a forced write records that nothing changed";
}

TEST_F(DataFileTest, HeaderChangedNoticesAnotherWriter) {
    Flush();
    Reopen();
    auto other = NewDataFile();
    other->OpenDataFile();
    EXPECT_FALSE(file_->HeaderChanged());
    // Taking a value modifies the other object's header in memory, which gives the unforced write
    // below something to write.
    other->NextAutoIncValue();
    other->WriteDataHeader(false);
    // A true answer also takes over the new header, so the other object's value is visible next
    // and asking again gives false.
    EXPECT_TRUE(file_->HeaderChanged());
    EXPECT_EQ(file_->Header().LastAutoIncValue, 1);
    EXPECT_FALSE(file_->HeaderChanged());
}

TEST_F(DataFileTest, DescriptorsAreFoundByNumberAndNameAndRevised) {
    // The lookup ignores case and surrounding blanks.
    EXPECT_EQ(file_->DescriptorByName(" sourceurl ")->Offset, 172);
    EXPECT_EQ(file_->DescriptorByNumber(3)->Name, "Item");
    EXPECT_EQ(file_->DescriptorByName("Body"), nullptr);
    // A number outside 1 to 6 raises, whereas an unknown name gives null.
    EXPECT_EQ(RaisedCode([&] { file_->Descriptor(7); }), kInvalidField);
    Flush();
    FieldDescriptor revised = file_->Descriptor(4);
    revised.Name = "Origin";
    revised.Required = 1;
    // Offset and size are altered to show that ReviseDescriptor ignores them; stored records
    // depend on the old layout.
    revised.Offset = 3;
    revised.PhysicalSize = 9;
    file_->ReviseDescriptor(4, revised);
    EXPECT_TRUE(file_->DescriptorsModified());
    Flush();
    Reopen();
    EXPECT_EQ(file_->Descriptor(4).Name, "Origin");
    EXPECT_EQ(file_->Descriptor(4).Required, 1);
    EXPECT_EQ(file_->Descriptor(4).Offset, 70) << "the layout never changes";
    EXPECT_EQ(file_->Descriptor(4).PhysicalSize, 101);
}

TEST_F(DataFileTest, RecordAndWriteLocksExcludeEachOther) {
    Flush();
    Reopen();
    // A second object on the same file plays the part of another user.
    auto other = NewDataFile();
    other->OpenDataFile();
    EXPECT_TRUE(file_->LockRecord(4));
    EXPECT_FALSE(other->LockRecord(4));
    EXPECT_TRUE(other->LockRecord(5));
    EXPECT_TRUE(file_->UnlockRecord(4));
    EXPECT_FALSE(file_->UnlockRecord(4));
    // The other object still holds record 5 here, and the table write lock is granted all the
    // same.
    EXPECT_TRUE(file_->LockTableWrite());
    EXPECT_TRUE(file_->UnlockTableWrite());
}

struct FullTableCase {
    const char* name;
    std::vector<FieldDescriptor> fields;
    // The highest record number the table may hand out.
    std::int32_t lastAccepted;
};

class FullTable : public DataFileFixture, public ::testing::WithParamInterface<FullTableCase> {};

TEST_P(FullTable, RefusesTheRecordPastTheLimit) {
    Create(GetParam().fields);
    Flush();
    // Moving the next number up to the limit spares the test from writing millions of records.
    PatchHeader([&](DataHeader& h) { h.NextRecordNumber = GetParam().lastAccepted; });
    Reopen();
    // The number asked for equals the next record number, so the file has no slot for it yet, and
    // the fetch must still give a record.
    TRecord* last =
        file_->FetchRecord(nullptr, GetParam().lastAccepted, FetchDirection::Forward, false, false)
            .Record;
    ASSERT_NE(last, nullptr);
    file_->ReleaseRecord(*last);
    EXPECT_EQ(RaisedCode([&] { file_->AllocateRecord(nullptr); }), kTableFull);
    EXPECT_EQ(file_->NextRecordNumber(), GetParam().lastAccepted + 1);
}

// For articles, 2'958'579 slots of 676 bytes take 1'999'999'404 bytes; one more would take
// 2'000'000'080.
INSTANTIATE_TEST_SUITE_P(
    Limits, FullTable,
    ::testing::Values(FullTableCase{"SmallRecords", {MakeField(1, "N", kFieldRaw10)}, 99'999'999},
                      FullTableCase{"Articles", ArticleFields(), 2'958'579}),
    [](const auto& info) { return std::string(info.param.name); });

// Fields whose areas add up to `recordSize` bytes with the record header.
std::vector<FieldDescriptor> FieldsFilling(std::int64_t recordSize) {
    std::vector<FieldDescriptor> fields;
    std::int64_t left = recordSize - 9;
    for (std::int16_t n = 1; left > 0; ++n) {
        // One byte of what is left goes to the field's flag. For 65535 the 65526 bytes after the
        // record header become 261 fields of 251 bytes and a last one of 15, declared as 14.
        const auto declared = static_cast<std::uint8_t>(std::min<std::int64_t>(250, left - 1));
        fields.push_back(MakeField(n, "F" + std::to_string(n), kFieldBytes, declared));
        left -= declared + 1;
    }
    LayOutFieldAreas(fields);
    return fields;
}

TEST_F(DataFileFixture, RecordSizeLimit) {
    // 65535 is the most the header's 16-bit record size can hold.
    EXPECT_EQ(RaisedCode([&] { Create(FieldsFilling(65535)); }), 0);
    EXPECT_EQ(file_->RecordSize(), 65535);
    EXPECT_EQ(RaisedCode([&] { Create(FieldsFilling(65536)); }), kRecordTooBig);
}

TEST_F(DataFileFixture, BlobFieldLimit) {
    std::vector<FieldDescriptor> fields;
    for (std::int16_t n = 1; n <= 64; ++n) {
        fields.push_back(MakeField(n, "B" + std::to_string(n), kFieldBlob));
    }
    LayOutFieldAreas(fields);
    EXPECT_EQ(RaisedCode([&] { Create(fields); }), 0);
    EXPECT_EQ(file_->BlobFieldCount(), 64);
    fields.push_back(MakeField(65, "B65", kFieldBlob));
    // The added field has no place in the layout yet, so the areas are laid out again before the
    // refusal is tested.
    LayOutFieldAreas(fields);
    EXPECT_EQ(RaisedCode([&] { Create(fields); }), kBlobSettings);
}

TEST_F(DataFileFixture, CreationRefusesOtherLanguagesAndTooManyFields) {
    DataFileDefinition definition;
    definition.Fields = TopicFields();
    definition.Language = 0x0409;
    EXPECT_EQ(RaisedCode([&] { file_->CreateDataFile(definition); }), kLanguageUnavailable);
    // Language 0 is put back so that the next refusal comes from the fields.
    definition.Language = 0;
    definition.Fields = FieldsFilling(9 + 1025);
    // FieldsFilling gives 5 fields here, and resize adds 1020 copies. They share one number and
    // name, yet the error reported is the one for field limits.
    definition.Fields.resize(1025, MakeField(1, "X", kFieldBoolean));
    EXPECT_EQ(RaisedCode([&] { file_->CreateDataFile(definition); }), kFieldLimits);
}

TEST_F(DataFileFixture, EncryptedTablesScrambleRecordsDescriptorsAndDescription) {
    Create(TopicFields(), true);
    AddRecord([&](TRecord& r) {
        WriteFieldValue(file_->Descriptor(2), r.Image(), FieldValue(std::string("Plain text")));
    });
    Flush();
    const auto bytes = FileBytes();
    // Searches the whole raw file, so readable text is found wherever it was stored.
    const auto contains = [&](const std::string& text) {
        return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
    };
    EXPECT_FALSE(contains("Plain text"));
    EXPECT_FALSE(contains("Category"));
    EXPECT_FALSE(contains("scrambled notes"));
    EXPECT_FALSE(contains("secret"));
    EXPECT_EQ(bytes[35], 15) << "the description keeps its length";

    Reopen();
    EXPECT_EQ(RaisedCode([&] { file_->VerifyDataFile(); }), 0);
    EXPECT_EQ(file_->Descriptor(2).Name, "Category");
    EXPECT_EQ(file_->Description(), "scrambled notes");
    EXPECT_TRUE(file_->PasswordMatches("secret"));
    // The comparison respects case.
    EXPECT_FALSE(file_->PasswordMatches("Secret"));
    TRecord* record = file_->FetchRecord(nullptr, 1, FetchDirection::Forward, false, false).Record;
    EXPECT_EQ(std::get<std::string>(*ReadFieldValue(file_->Descriptor(2), record->Image())),
              "Plain text");
    file_->ReleaseRecord(*record);
}

TEST_F(DataFileFixture, OlderEnginesScrambledOnlyPartOfALargeDescriptorBlock) {
    // 86 fields make a descriptor block of 66048 bytes, of which an older
    // engine scrambled the first 512.
    std::vector<FieldDescriptor> fields;
    for (std::int16_t n = 1; n <= 86; ++n) {
        fields.push_back(MakeField(n, "Field" + std::to_string(n), kFieldSmallInt));
    }
    LayOutFieldAreas(fields);
    Create(fields, true);
    Flush();
    auto bytes = FileBytes();
    // The block starts after the 127-byte header. Its length is 65536 + 512, so the low 16 bits of
    // that length are just 512.
    std::vector<std::uint8_t> block(bytes.begin() + 127, bytes.begin() + 127 + 86 * 768);
    // Scrambling undoes itself: this call uncovers the block, and the next covers its first 512
    // bytes again.
    ScrambleBytes(block, kRecordScrambleStart);
    ScrambleBytes(std::span<std::uint8_t>(block).first(512), kRecordScrambleStart);
    PatchFile(127, block);
    // Replaces the 20800 that a new file carries, so the file no longer claims to come from the
    // current engine.
    PatchHeader([](DataHeader& h) { h.EngineVersionStamp = 0; });
    Reopen();
    // Descriptor 86 starts 65280 bytes into the block, far past the scrambled part, so its name is
    // right only if the reader leaves those bytes as they are.
    EXPECT_EQ(file_->Descriptor(86).Name, "Field86");
    EXPECT_EQ(RaisedCode([&] { file_->VerifyDataFile(); }), 0);
}

TEST(RecordScramble, UndoesItselfAndSkipsWhole64KiBLengths) {
    std::vector<std::uint8_t> bytes = {0, 0, 0, 0x41};
    ScrambleBytes(bytes, 0x0201);
    // The last byte becomes 0x41 ^ 0x04 ^ 0xFF = 0xBA. Running again with the same start value
    // restores the input.
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0x03, 0x03, 0x03, 0x41 ^ 0x04 ^ 0xFF}));
    ScrambleBytes(bytes, 0x0201);
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0, 0, 0, 0x41}));
    // The low 16 bits of 65536 are zero, and a buffer of that length comes back unchanged.
    std::vector<std::uint8_t> whole(65536, 7);
    ScrambleBytes(whole, kRecordScrambleStart);
    EXPECT_TRUE(std::all_of(whole.begin(), whole.end(), [](auto b) { return b == 7; }));
    EXPECT_NE(kRecordScrambleStart, kDescriptionScrambleStart);
}

}  // namespace
}  // namespace qm::engine
