/*
 * Checks that a table image, the data, index and blob files packed into one stream of bytes, can
 * be taken from an open table and put back without loss, and that a bad one is refused with the
 * files unchanged. An image goes in by two routes: buffered between BeginImageWrite and
 * EndImageWrite, or through TImageArrival as its bytes come in; TImageArrivalCheck judges a stream
 * without applying it. The damage tests take a sound image apart, spoil one part, join it again
 * and expect the same error code from each route. The last tests swap two open tables' files.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <span>

#include "engine/byte_order.h"
#include "engine/index_checker.h"
#include "engine/table_image.h"
#include "engine/table_image_arrival.h"
#include "engine/table_image_check.h"
#include "engine/table_test_support.h"

namespace qm::engine::testing {
namespace {

// A table image taken apart: the three files' bytes.
struct ImageParts {
    std::vector<std::uint8_t> Data;
    std::vector<std::uint8_t> Index;
    std::vector<std::uint8_t> Blob;

    // Adds no padding, so the result is the shortest stream that holds the parts, and its size is
    // the length below which an image counts as cut short.
    std::vector<std::uint8_t> Join(bool withBlob) const {
        // The length prefixes come from the vectors' current sizes. A part that a test has cut or
        // grown therefore still gets a matching prefix, and the damage lies inside the part, not
        // in the layout.
        TableImageLayout layout{static_cast<std::uint32_t>(Data.size()),
                                static_cast<std::uint32_t>(Index.size()),
                                static_cast<std::uint32_t>(Blob.size()), withBlob};
        std::vector<std::uint8_t> image(static_cast<std::size_t>(layout.Length()));
        layout.EncodeTo(image);
        std::copy(Data.begin(), Data.end(), image.begin() + layout.DataAt());
        std::copy(Index.begin(), Index.end(), image.begin() + layout.IndexAt());
        if (withBlob)
            std::copy(Blob.begin(), Blob.end(), image.begin() + layout.BlobAt());
        return image;
    }
};

class TableImageApplyTest : public TableFixture {
protected:
    void SetUp() override {
        Create(NotesDefinition("data.dat", true));
        table_ = &Open("data.dat");
    }

    // Closes the fixture's own table and no other; a test that opens a second one closes it
    // itself.
    void TearDown() override { Close(*table_); }

    void AddNotes(int count) {
        for (int i = 0; i < count; ++i)
            AddNote(*table_, "note " + std::to_string(notes_++));
        // Flushed here so that the files FilesOf compares already hold the new notes.
        table_->FlushTableFiles(false, true, true);
    }

    // Returns the image at its reported size, padding included. The bytes are a copy, so they stay
    // good after EndImageRead and after later changes to the table.
    std::vector<std::uint8_t> TakeImage() {
        table_->FlushTableFiles(false, true, true);
        table_->BeginImageRead();
        std::vector<std::uint8_t> image(static_cast<std::size_t>(table_->ImageSize()));
        table_->ReadImageBytes(image.data(), 0, table_->ImageSize());
        table_->EndImageRead();
        return image;
    }

    ImageParts PartsOf(const std::vector<std::uint8_t>& image) {
        TableImageLayout layout;
        // An EXPECT and not an ASSERT, because a googletest ASSERT can stand only in a function
        // that returns void.
        EXPECT_TRUE(layout.DecodeFrom(image, true));
        const auto part = [&](std::int64_t at, std::uint32_t size) {
            return std::vector<std::uint8_t>(image.begin() + at, image.begin() + at + size);
        };
        // Whatever follows the blob part is dropped, so joining the parts again gives the image
        // without its padding.
        return {part(layout.DataAt(), layout.DataLength),
                part(layout.IndexAt(), layout.IndexLength),
                part(layout.BlobAt(), layout.BlobLength)};
    }

    // Loads the image in pieces, as a stream copy hands it over.
    void LoadImage(const std::vector<std::uint8_t>& image) {
        // The writes go into a buffer; the image is judged and applied in EndImageWrite, which is
        // where a bad one raises its error.
        table_->BeginImageWrite();
        table_->WriteImageBytes(nullptr, 0, 0);
        constexpr std::size_t kPiece = 61440;
        for (std::size_t at = 0; at < image.size(); at += kPiece) {
            // The last piece is what remains: 65535 bytes go over as 61440 and then 4095.
            const std::size_t count = std::min(kPiece, image.size() - at);
            table_->WriteImageBytes(image.data() + at, static_cast<std::int64_t>(at),
                                    static_cast<std::int64_t>(count));
        }
        table_->EndImageWrite();
    }

    TDataTable* table_ = nullptr;
    // Runs on across calls of AddNotes, so titles stay distinct within a test: after three notes
    // the next one is "note 3".
    int notes_ = 0;
};

TEST_F(TableImageApplyTest, ImageTakenOutAndPutBackRestoresTheSameFiles) {
    AddNotes(40);
    const auto image = TakeImage();
    const auto saved = FilesOf(*table_);
    const auto titles = Titles(*table_);

    // The table is emptied first, and the emptiness asserted, so that the notes found afterwards
    // can only have come from the image.
    table_->ClearTableFiles();
    table_->FlushTableFiles(true, true, true);
    ASSERT_TRUE(Titles(*table_).empty());
    LoadImage(image);

    EXPECT_EQ(FilesOf(*table_), saved);
    EXPECT_EQ(Titles(*table_), titles);
    EXPECT_EQ(table_->IndexFile().IndexRecordCount(), 40);
    EXPECT_TRUE(CheckIndexFile(table_->IndexFile()).Sound());
}

TEST_F(TableImageApplyTest, SmallerDataFileLeavesTheFileExactlyThatLong) {
    AddNotes(3);
    const auto image = TakeImage();
    const std::size_t dataLength = PartsOf(image).Data.size();
    // Makes the data file longer than the one in the image. A load that wrote over the start
    // without cutting the rest would leave the length wrong.
    AddNotes(200);
    ASSERT_GT(table_->DataFile().FileLength(), static_cast<std::int64_t>(dataLength));

    LoadImage(image);
    EXPECT_EQ(table_->DataFile().FileLength(), static_cast<std::int64_t>(dataLength));
    EXPECT_EQ(Titles(*table_), (std::vector<std::string>{"note 0", "note 1", "note 2"}));
    // The next record number comes back with the image: records 1 to 3 are there, so 4 follows,
    // although the table had reached 203 notes before the load.
    EXPECT_EQ(table_->DataFile().NextRecordNumber(), 4);
    EXPECT_TRUE(CheckIndexFile(table_->IndexFile()).Sound());
}

// An image of no bytes at all is a valid way to say "empty table". It differs from a stream of a
// few bytes, which is refused as cut short.
TEST_F(TableImageApplyTest, EmptyImageEmptiesTheTable) {
    AddNotes(25);
    table_->BeginImageWrite();
    table_->WriteImageBytes(nullptr, 0, 0);
    table_->EndImageWrite();

    EXPECT_TRUE(Titles(*table_).empty());
    // 127 bytes of header and three field descriptors of 768 bytes: 2431 bytes and no record.
    EXPECT_EQ(table_->DataFile().FileLength(), 127 + 3 * 768);
    EXPECT_EQ(table_->DataFile().ChangeCounter(), 1) << "emptied twice, written once since";
    EXPECT_EQ(table_->IndexFile().FileLength(), 4096);
    EXPECT_EQ(table_->IndexFile().IndexRecordCount(), 0);
    EXPECT_EQ(table_->BlobFile().FileLength(), 512);
    AddNote(*table_, "fresh");
    // The first note after emptying must get the automatic number 1 again, not 26, so the counter
    // was reset along with the records.
    TRecord* record =
        table_->DataFile().FetchRecord(nullptr, 1, FetchDirection::Forward, false, false).Record;
    EXPECT_EQ(record->AutoIncValue(), 1);
    // A fetched record is handed back to the data file once it has been looked at.
    table_->DataFile().ReleaseRecord(*record);
}

TEST_F(TableImageApplyTest, ImageOfAnEmptiedTableLoadsAsAnEmptyTable) {
    AddNotes(5);
    table_->ClearTableFiles();
    const auto image = TakeImage();
    EXPECT_EQ(PartsOf(image).Data.size(), 127u + 3 * 768) << "header and descriptors only";
    EXPECT_EQ(PartsOf(image).Index.size(), 4096u);
    // Gives the load something to remove; on a table still empty it could do nothing and pass.
    AddNotes(5);

    LoadImage(image);
    EXPECT_TRUE(Titles(*table_).empty());
    EXPECT_EQ(table_->IndexFile().IndexRecordCount(), 0);
}

// One way to spoil an image: Name labels the test case, Damage changes the parts in place, and
// Code is the error that each route must raise for it.
struct ImageDamage {
    std::string Name;
    std::function<void(ImageParts&)> Damage;
    std::uint16_t Code;
};

// The parameter comes in through WithParamInterface because the fixture already derives from the
// googletest base class, which TestWithParam would bring in a second time.
class TableImageDamageTest : public TableImageApplyTest,
                             public ::testing::WithParamInterface<ImageDamage> {};

// Whatever is wrong with a received image, the table keeps its files as
// they were and stays usable.
TEST_P(TableImageDamageTest, RefusedImageLeavesTheTableUntouched) {
    AddNotes(12);
    ImageParts parts = PartsOf(TakeImage());
    GetParam().Damage(parts);
    // Two notes more than the image holds, so the table's files differ from the image. A load that
    // replaced even one file before refusing would show in the comparison, and 12 titles would be
    // found where 14 are due.
    AddNotes(2);
    const auto before = FilesOf(*table_);

    EXPECT_EQ(RaisedCode([&] { LoadImage(parts.Join(true)); }), GetParam().Code);
    // The refused bytes are dropped too, so a later load does not start on top of them.
    EXPECT_EQ(table_->ImageSize(), 0);
    EXPECT_EQ(FilesOf(*table_), before);
    EXPECT_EQ(Titles(*table_).size(), 14u);
    AddNote(*table_, "still usable");
    table_->FlushTableFiles(true, true, true);
    EXPECT_TRUE(CheckIndexFile(table_->IndexFile()).Sound());
}

// How a check took a stream: the bytes in when it raised and the code it
// raised, or 0 and 0.
struct TRefusal {
    std::size_t In = 0;
    std::uint16_t Code = 0;
};

// Shows `image` to the check as a stream arriving `piece` bytes at a time.
TRefusal FeedInPieces(TImageArrivalCheck& check, const std::vector<std::uint8_t>& image,
                      std::size_t piece) {
    // The check is shown the whole stream so far each time, not just the newest piece. For 2500
    // bytes in pieces of 1000 it sees the first 1000, then 2000, then 2500, and the loop ends
    // after the call that showed the full length.
    for (std::size_t in = std::min(piece, image.size());; in = std::min(in + piece, image.size())) {
        try {
            check.Received(std::span(image).first(in));
        } catch (const EEngineError& error) {
            return {in, error.ErrorCode()};
        }
        if (in == image.size())
            return {};
    }
}

// Checked while it arrives, an image is refused as applying it would be.
TEST_P(TableImageDamageTest, RefusedAsItArrives) {
    AddNotes(12);
    ImageParts parts = PartsOf(TakeImage());
    GetParam().Damage(parts);
    const auto image = parts.Join(true);
    // The check is told the full stream length at the start, so it can hold each part's length
    // against it before the bytes are in.
    TImageArrivalCheck check(*table_, static_cast<std::int64_t>(image.size()));
    EXPECT_EQ(FeedInPieces(check, image, 1000).Code, GetParam().Code);
    // A check that has raised must not report a pass afterwards.
    EXPECT_FALSE(check.Passed());
}

// Hands `image` to an arrival for a stream of `size` bytes, `piece` bytes
// at a time; the code it raised, or 0.
std::uint16_t ArriveInPieces(TImageArrival& arrival, std::span<const std::uint8_t> image,
                             std::size_t piece) {
    try {
        // Unlike the check, an arrival is handed each byte once, so the pieces follow each other
        // without overlap.
        for (std::size_t at = 0; at < image.size(); at += piece)
            arrival.Take(image.subspan(at, std::min(piece, image.size() - at)));
    } catch (const EEngineError& error) {
        return error.ErrorCode();
    }
    return 0;
}

// Put back as it arrives, a refused image leaves the table as it was.
TEST_P(TableImageDamageTest, RefusedArrivalLeavesTheTableUntouched) {
    AddNotes(12);
    ImageParts parts = PartsOf(TakeImage());
    GetParam().Damage(parts);
    const auto image = parts.Join(true);
    // Added after the image was taken, so that a partly applied image would be noticed.
    AddNotes(2);
    const auto before = FilesOf(*table_);

    TImageArrival arrival(*table_, static_cast<std::int64_t>(image.size()));
    EXPECT_EQ(ArriveInPieces(arrival, image, 1000), GetParam().Code);
    EXPECT_FALSE(arrival.Applied());
    EXPECT_EQ(FilesOf(*table_), before);
    EXPECT_EQ(Titles(*table_).size(), 14u);
}

// at() raises for a position outside the part, so a wrong offset in a damage case fails the test
// and does not write past the vector.
void PutByte(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint8_t value) {
    bytes.at(at) = value;
}

// Where the index header keeps the secondary index "byTitle" and the
// record-state index, and its next page offset.
constexpr std::size_t kByTitleDescriptor = 14 + 120;
// Descriptors take 120 bytes each behind 14 bytes of header: number 1 starts at 134 and number 31
// at 3734, both within the first 4096 bytes.
constexpr std::size_t kRecordStateDescriptor = 14 + 31 * 120;
// Counted from the start of a descriptor, so the key length of "byTitle" is at 134 + 31 = 165. The
// two offsets below count from the start of their file.
constexpr std::size_t kKeyLengthAt = 31;
constexpr std::size_t kNextPageOffsetAt = 9;
constexpr std::size_t kBlobEndOffsetAt = 13;

// Changes the stored number relative to what the image holds, so "one page too far" stays true
// however many pages the notes took. The four bytes at `at` must lie within the vector.
void AddToInt32(std::vector<std::uint8_t>& bytes, std::size_t at, std::int32_t amount) {
    PutLittleEndian<std::int32_t>(bytes.data() + at,
                                  GetLittleEndian<std::int32_t>(bytes.data() + at) + amount);
}

// Each case spoils one thing and leaves the rest sound, so the expected code can be laid to that
// change. A changed version byte gives kWrongVersion and the other damages give kHeaderCorrupt.
// Parts cut with resize keep a matching length prefix, as Join works it out afterwards, so they
// are refused for their content and not as a stream of the wrong length.
INSTANTIATE_TEST_SUITE_P(
    Damages, TableImageDamageTest,
    ::testing::Values(
        ImageDamage{"DataVersion", [](auto& p) { PutByte(p.Data, 8, 3); }, kWrongVersion},
        ImageDamage{"DataRecordSize", [](auto& p) { PutByte(p.Data, 21, 0x10); }, kHeaderCorrupt},
        ImageDamage{"DataFieldCountHuge",
                    [](auto& p) { PutLittleEndian<std::uint16_t>(p.Data.data() + 23, 60000); },
                    kHeaderCorrupt},
        ImageDamage{"DataSlotCut", [](auto& p) { p.Data.resize(p.Data.size() - 7); },
                    kHeaderCorrupt},
        ImageDamage{"DataShorterThanHeader", [](auto& p) { p.Data.resize(100); }, kHeaderCorrupt},
        ImageDamage{"DataDescriptorsCut", [](auto& p) { p.Data.resize(127 + 768); },
                    kHeaderCorrupt},
        ImageDamage{"DescriptorNameDamaged", [](auto& p) { PutByte(p.Data, 127 + 2, 200); },
                    kHeaderCorrupt},
        ImageDamage{"OtherFieldType", [](auto& p) { PutByte(p.Data, 127 + 768 + 84, kFieldBytes); },
                    kHeaderCorrupt},
        ImageDamage{"IndexVersion", [](auto& p) { PutByte(p.Index, 8, 5); }, kWrongVersion},
        ImageDamage{
            "IndexRootBeyondPages",
            [](auto& p) { PutLittleEndian<std::int32_t>(p.Index.data() + 14 + 86, 1 << 24); },
            kHeaderCorrupt},
        ImageDamage{"IndexSecondaryCount", [](auto& p) { PutByte(p.Index, 13, 40); },
                    kHeaderCorrupt},
        ImageDamage{"IndexShorterThanHeader", [](auto& p) { p.Index.resize(100); }, kHeaderCorrupt},
        // Cursors compare keys by their index's key length.
        ImageDamage{"KeyLengthOtherThanItsFields",
                    [](auto& p) { PutByte(p.Index, kByTitleDescriptor + kKeyLengthAt, 5); },
                    kHeaderCorrupt},
        ImageDamage{"RecordStateKeyLength",
                    [](auto& p) { PutByte(p.Index, kRecordStateDescriptor + kKeyLengthAt, 9); },
                    kHeaderCorrupt},
        ImageDamage{"RecordStateUnique",
                    [](auto& p) { PutByte(p.Index, kRecordStateDescriptor + 35, 1); },
                    kHeaderCorrupt},
        ImageDamage{"IndexDescendingUnlikeTheTables",
                    [](auto& p) { PutByte(p.Index, kByTitleDescriptor + 33, 1); }, kHeaderCorrupt},
        ImageDamage{"IndexNamedUnlikeTheTables",
                    [](auto& p) { PutByte(p.Index, kByTitleDescriptor + 3, 'X'); }, kHeaderCorrupt},
        // A new page goes to the next page offset, which would grow the file
        // to wherever the header says.
        ImageDamage{"NextPageOffsetFarBeyondTheFile",
                    [](auto& p) {
                        // Still fits a signed 32-bit number, whose largest value is 2147483647, so
                        // it reads back as a large positive offset and not as a negative one.
                        PutLittleEndian<std::int32_t>(p.Index.data() + kNextPageOffsetAt,
                                                      2'000'000'000);
                    },
                    kHeaderCorrupt},
        ImageDamage{"NextPageOffsetOnePageBeyond",
                    [](auto& p) { AddToInt32(p.Index, kNextPageOffsetAt, 4096); }, kHeaderCorrupt},
        ImageDamage{"NextPageOffsetShortOfTheFile",
                    [](auto& p) { p.Index.resize(p.Index.size() + 4096); }, kHeaderCorrupt},
        ImageDamage{"BlobEndOffsetBeyondTheFile",
                    [](auto& p) { AddToInt32(p.Blob, kBlobEndOffsetAt, 512 * 1000); },
                    kHeaderCorrupt},
        ImageDamage{"BlobVersion", [](auto& p) { PutByte(p.Blob, 8, 0); }, kWrongVersion},
        ImageDamage{"BlobFreeHeadOutside",
                    [](auto& p) { PutLittleEndian<std::int32_t>(p.Blob.data() + 9, 777); },
                    kHeaderCorrupt},
        ImageDamage{"BlobShorterThanHeader", [](auto& p) { p.Blob.resize(10); }, kHeaderCorrupt}),
    [](const auto& info) { return info.param.Name; });

// However the stream is cut into pieces, a check never judges a part on
// bytes still to come.
TEST_F(TableImageApplyTest, SoundImagePassesInAnyPieces) {
    AddNotes(30);
    const auto image = TakeImage();
    // One byte at a time makes each possible stopping point occur; the last size shows the whole
    // image in a single call.
    for (const std::size_t piece :
         {std::size_t{1}, std::size_t{7}, std::size_t{4096}, std::size_t{61440}, image.size()}) {
        TImageArrivalCheck check(*table_, static_cast<std::int64_t>(image.size()));
        EXPECT_EQ(FeedInPieces(check, image, piece).Code, 0) << piece;
        EXPECT_TRUE(check.Passed()) << piece;
    }
}

// However it is cut into pieces, an image put back as it arrives leaves the
// table with the very files it came from, and only once its last byte,
// padding included, is in.
TEST_F(TableImageApplyTest, ArrivingImageReplacesTheFilesOnceItIsAllIn) {
    AddNotes(30);
    const auto image = TakeImage();
    const auto saved = FilesOf(*table_);
    const auto titles = Titles(*table_);
    // The next steps hold back just the last byte. Only if that byte is padding do they show that
    // an arrival waits for the stated length and not merely for the three parts.
    ASSERT_GT(image.size(), PartsOf(image).Join(true).size()) << "the stream has padding";
    for (const std::size_t piece :
         {std::size_t{1}, std::size_t{7}, std::size_t{4096}, std::size_t{65536}, image.size()}) {
        // Each round starts from an emptied table; otherwise the files put back in the round
        // before would already match.
        table_->ClearTableFiles();
        table_->FlushTableFiles(true, true, true);
        const auto emptied = FilesOf(*table_);
        TImageArrival arrival(*table_, static_cast<std::int64_t>(image.size()));
        // An ASSERT, since after a raised error the final byte would say nothing about when the
        // files are replaced.
        ASSERT_EQ(ArriveInPieces(arrival, std::span(image).first(image.size() - 1), piece), 0);
        EXPECT_FALSE(arrival.Applied()) << piece;
        EXPECT_EQ(FilesOf(*table_), emptied) << piece;

        arrival.Take(std::span(image).last(1));
        EXPECT_TRUE(arrival.Applied()) << piece;
        EXPECT_EQ(FilesOf(*table_), saved) << piece;
        EXPECT_EQ(Titles(*table_), titles) << piece;
    }
    AddNote(*table_, "after");
    table_->FlushTableFiles(true, true, true);
    EXPECT_TRUE(CheckIndexFile(table_->IndexFile()).Sound());
}

// A stream too short for the image it begins, or handed more than it
// stated, is refused (11017) and leaves the table as it was.
TEST_F(TableImageApplyTest, ArrivalOfTheWrongLengthIsRefused) {
    AddNotes(12);
    const auto image = TakeImage();
    // The length without padding. One byte less already cuts into the blob part, whereas one byte
    // less than image.size() would merely shorten the padding.
    const std::size_t length = PartsOf(image).Join(true).size();
    AddNotes(2);
    const auto before = FilesOf(*table_);
    // Ends inside the blob part, somewhere near the middle, and inside the very first length
    // prefix, which takes 4 bytes.
    for (const std::size_t stated : {length - 1, length / 2, std::size_t{3}}) {
        TImageArrival arrival(*table_, static_cast<std::int64_t>(stated));
        EXPECT_EQ(ArriveInPieces(arrival, std::span(image).first(stated), 4096),
                  kInvalidMemoryLength)
            << stated;
        EXPECT_EQ(FilesOf(*table_), before) << stated;
    }
    // The opposite case: the stream states 10 bytes fewer than it delivers, and the whole image
    // comes in one call, so the surplus arrives together with the rest.
    TImageArrival arrival(*table_, static_cast<std::int64_t>(length) - 10);
    EXPECT_EQ(ArriveInPieces(arrival, std::span(image).first(length), length),
              kInvalidMemoryLength);
    EXPECT_EQ(FilesOf(*table_), before);
}

// A header that does not hold is refused once its own bytes are in, not
// after the rest of a stream that may claim anything.
TEST_F(TableImageApplyTest, DamagedHeaderIsRefusedOnceItsBytesAreIn) {
    AddNotes(12);
    const ImageParts sound = PartsOf(TakeImage());
    constexpr std::size_t kPiece = 64;
    // The stream offset at which the data header and its three descriptors are in: 4 bytes of
    // length prefix and 2431 bytes, 2435 in all.
    const std::size_t dataHeader = 4 + 127 + 3 * 768;
    // The index header ends after the data part, the index's own length prefix and 4096 bytes. The
    // size of the sound data part may be used, as this case damages only the index.
    const std::size_t indexHeader = 4 + sound.Data.size() + 4 + 4096;
    struct TCase {
        const char* Name;
        std::function<void(ImageParts&)> Damage;
        // How many bytes of the stream must be in before the damage can be seen. The field count
        // is judged on the 127 bytes of header alone, before its descriptors.
        std::size_t DecidedBy;
    };
    for (const TCase& c : {
             TCase{"record size", [](auto& p) { PutByte(p.Data, 21, 0x10); }, dataHeader},
             TCase{"field count",
                   [](auto& p) { PutLittleEndian<std::uint16_t>(p.Data.data() + 23, 60000); },
                   4 + 127},
             TCase{"next page offset",
                   [](auto& p) { AddToInt32(p.Index, kNextPageOffsetAt, 4096); }, indexHeader},
         }) {
        ImageParts parts = sound;
        c.Damage(parts);
        // Much more data behind the damage than the header.
        parts.Blob.resize(parts.Blob.size() + (1u << 20));
        const auto image = parts.Join(true);
        TImageArrivalCheck check(*table_, static_cast<std::int64_t>(image.size()));
        const TRefusal refusal = FeedInPieces(check, image, kPiece);
        EXPECT_NE(refusal.Code, 0) << c.Name;
        // Pieces are 64 bytes, so the refusal may come up to 63 bytes after the deciding one. For
        // the field count that is byte 131: 128 bytes are too few, and 192 is below the limit of
        // 195.
        EXPECT_LT(refusal.In, c.DecidedBy + kPiece) << c.Name;
    }
}

TEST_F(TableImageApplyTest, ImageCutShortIsRefusedAndLeavesTheTableUntouched) {
    AddNotes(12);
    const auto image = TakeImage();
    const std::size_t length = static_cast<std::size_t>(PartsOf(image).Join(true).size());
    AddNotes(2);
    const auto before = FilesOf(*table_);
    // The same three cuts as for an arrival, here through the buffered route, where no length is
    // stated beforehand and the shortage comes out in EndImageWrite.
    for (const std::size_t keep : {length - 1, length / 2, std::size_t{3}}) {
        std::vector<std::uint8_t> cut(image.begin(),
                                      image.begin() + static_cast<std::ptrdiff_t>(keep));
        EXPECT_EQ(RaisedCode([&] { LoadImage(cut); }), kInvalidMemoryLength) << keep;
        EXPECT_EQ(FilesOf(*table_), before);
    }
}

TEST_F(TableImageApplyTest, ImageOfAnotherDefinitionIsRefused) {
    TTableDefinition other = NotesDefinition("other.dat", true);
    // The image is sound in itself; just one field's declared size differs from the table it is
    // loaded into.
    other.Fields[1].DeclaredSize = 80;
    Create(other);
    TDataTable& source = Open("other.dat");
    AddNote(source, "wider");
    source.FlushTableFiles(false, true, true);
    source.BeginImageRead();
    std::vector<std::uint8_t> image(static_cast<std::size_t>(source.ImageSize()));
    source.ReadImageBytes(image.data(), 0, source.ImageSize());
    source.EndImageRead();
    // The image is a copy in memory, so its source can be closed before the load.
    Close(source);

    AddNotes(2);
    const auto before = FilesOf(*table_);
    EXPECT_EQ(RaisedCode([&] { LoadImage(image); }), kHeaderCorrupt);
    EXPECT_EQ(FilesOf(*table_), before);
}

// A second open table of the notes' definition, or of `definition`, with
// notes of its own, whose files the first may take.
class TableFilesTakeoverTest : public TableImageApplyTest {
protected:
    // Returns an open table, which the test has to close. The file is named after the definition,
    // so that name must differ from "data.dat".
    TDataTable& Source(const TTableDefinition& definition, int notes) {
        Create(definition);
        TDataTable& source = Open(definition.Name);
        for (int i = 0; i < notes; ++i)
            AddNote(source, "source note " + std::to_string(i));
        source.FlushTableFiles(false, true, true);
        return source;
    }
};

TEST_F(TableFilesTakeoverTest, TablesTradeTheirFilesByteForByteAndBothStayUsable) {
    AddNotes(7);
    // 7 notes against 30, with different titles, so a trade that moved files in one direction only
    // would be noticed.
    TDataTable& source = Source(NotesDefinition("source.dat", true), 30);
    const auto ours = FilesOf(*table_);
    const auto theirs = FilesOf(source);
    const auto ourTitles = Titles(*table_);
    const auto theirTitles = Titles(source);

    table_->TakeFilesOf(source);

    EXPECT_EQ(FilesOf(*table_), theirs);
    EXPECT_EQ(FilesOf(source), ours);
    EXPECT_EQ(Titles(*table_), theirTitles);
    EXPECT_EQ(Titles(source), ourTitles);
    EXPECT_EQ(table_->IndexFile().IndexRecordCount(), 30);
    EXPECT_EQ(source.IndexFile().IndexRecordCount(), 7);
    // Writing after the trade shows that the table works on the files it now has: 30 notes taken
    // over and one new make 31.
    AddNote(*table_, "after the trade");
    table_->FlushTableFiles(true, true, true);
    EXPECT_EQ(Titles(*table_).size(), 31u);
    EXPECT_TRUE(CheckIndexFile(table_->IndexFile()).Sound());
    Close(source);
}

TEST_F(TableFilesTakeoverTest, FilesOfAnotherDefinitionAreRefusedAndNothingMoves) {
    AddNotes(2);
    TTableDefinition other = NotesDefinition("other.dat", true);
    other.Fields[1].DeclaredSize = 80;
    TDataTable& source = Source(other, 3);
    const auto ours = FilesOf(*table_);
    const auto theirs = FilesOf(source);

    // The definitions are compared before any file changes hands, so both tables are checked for
    // being unchanged, not just the one that asked.
    EXPECT_EQ(RaisedCode([&] { table_->TakeFilesOf(source); }), kHeaderCorrupt);
    EXPECT_EQ(FilesOf(*table_), ours);
    EXPECT_EQ(FilesOf(source), theirs);
    EXPECT_EQ(Titles(*table_).size(), 2u);
    Close(source);
}

}  // namespace
}  // namespace qm::engine::testing
