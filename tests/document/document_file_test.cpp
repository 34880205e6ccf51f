#include "document/document_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>

#include "codec_test_data.h"
#include "container/collection_format.h"
#include "container/stream_collection.h"
#include "document/document_error.h"
#include "document/document_tables.h"
#include "document/image_stream_checks.h"
#include "document_test_support.h"
#include "engine/blob_slot.h"
#include "engine/byte_order.h"
#include "engine/field_codec.h"
#include "engine/index_header.h"
#include "engine/index_key.h"
#include "engine/record_header.h"
#include "engine/table_image.h"
#include "peak_memory.h"

namespace qm::document {
namespace {

using testing::SampleContents;
using testing::TempDirectory;

// With QM_WRITE_FUZZ_SEEDS set, a crafted document becomes a seed of the
// document fuzzer, so that fuzzing starts from the damage tests know of.
void KeepAsFuzzSeed(const std::filesystem::path& file, const std::string& name) {
    if (std::getenv("QM_WRITE_FUZZ_SEEDS") == nullptr)
        return;
    std::filesystem::copy_file(
        file, std::filesystem::path(QM_SOURCE_DIR) / "fuzz" / "corpus" / "fuzz_document" / name,
        std::filesystem::copy_options::overwrite_existing);
}

std::vector<char> FileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::filesystem::path& path, const std::vector<char>& bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

class DocumentFile : public ::testing::Test {
protected:
    DocumentFile() { WriteDocumentContents(SampleContents(), path_); }

    TempDirectory directory_;
    std::filesystem::path path_ = directory_.File("sample.qmr");
};

TEST_F(DocumentFile, ContentsComeBackInIndexOrder) {
    const DocumentContents contents = ReadDocumentContents(path_);
    DocumentContents sample = SampleContents();
    // The engine numbers the records in the order they were added.
    for (std::size_t i = 0; i < sample.Topics.size(); ++i)
        sample.Topics[i].ID = static_cast<std::int32_t>(i + 1);
    for (std::size_t i = 0; i < sample.Articles.size(); ++i)
        sample.Articles[i].ID = static_cast<std::int32_t>(i + 1);
    // Byte order: upper case before lower case; equal keys keep insertion order.
    EXPECT_EQ(contents.Topics,
              (std::vector<TopicValues>{sample.Topics[2], sample.Topics[0], sample.Topics[1]}));
    EXPECT_EQ(contents.Articles, (std::vector<ArticleValues>{sample.Articles[2], sample.Articles[3],
                                                             sample.Articles[0], sample.Articles[4],
                                                             sample.Articles[1]}));
}

TEST_F(DocumentFile, SoundDocumentHasNoProblems) {
    EXPECT_EQ(CheckDocumentFile(path_), std::vector<std::string>{});
}

TEST_F(DocumentFile, InspectionCountsStreamsRecordsPagesAndBlocks) {
    const DocumentFileInfo info = InspectDocumentFile(path_);
    EXPECT_TRUE(info.Compressed);
    EXPECT_FALSE(info.Encrypted);
    ASSERT_EQ(info.Streams.size(), 2u);
    EXPECT_EQ(info.Streams[0].Name, "index");
    EXPECT_EQ(info.Streams[1].Name, "main");
    // Images are padded to whole steps of the engine's image buffer.
    EXPECT_EQ(info.Streams[0].Size % 65535, 0);
    EXPECT_GT(info.Streams[1].Size, 0);
    EXPECT_EQ(info.Topics.Records, 3);
    EXPECT_EQ(info.Articles.Records, 5);
    // One root leaf per index: primary, "index" and record state.
    EXPECT_EQ(info.Topics.IndexPages, 3);
    EXPECT_EQ(info.Topics.BlobBlocks, 0);
    // Three short bodies take a block each, the long one several.
    EXPECT_GT(info.Articles.BlobBlocks, 4);
}

TEST(DocumentFileEmpty, EmptyDocumentRoundTrips) {
    TempDirectory directory;
    const auto path = directory.File("empty.qmr");
    WriteDocumentContents({}, path);
    EXPECT_EQ(CheckDocumentFile(path), std::vector<std::string>{});
    const DocumentContents contents = ReadDocumentContents(path);
    EXPECT_TRUE(contents.Topics.empty());
    EXPECT_TRUE(contents.Articles.empty());
}

TEST(DocumentFileMissing, UnreadableFileRaises) {
    TempDirectory directory;
    EXPECT_ANY_THROW(CheckDocumentFile(directory.File("absent.qmr")));
    EXPECT_ANY_THROW(InspectDocumentFile(directory.File("absent.qmr")));
}

TEST_F(DocumentFile, ContainerFaultIsAProblemAndRefusesReading) {
    std::vector<char> bytes = FileBytes(path_);
    bytes[0] = 0x7F;
    WriteBytes(path_, bytes);
    const std::vector<std::string> problems = CheckDocumentFile(path_);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].rfind("container: ", 0), 0u) << problems[0];
    EXPECT_ANY_THROW(ReadDocumentContents(path_));
}

TEST_F(DocumentFile, CutFileIsAProblemAndRefusesReading) {
    std::vector<char> bytes = FileBytes(path_);
    bytes.resize(bytes.size() / 2);
    WriteBytes(path_, bytes);
    EXPECT_FALSE(CheckDocumentFile(path_).empty());
    EXPECT_ANY_THROW(ReadDocumentContents(path_));
}

TEST_F(DocumentFile, MissingStreamIsAProblem) {
    container::TStreamCollection collection;
    collection.LoadCollectionFile(path_);
    container::TMemoryStream index;
    collection.FetchStream("index", index);
    container::TStreamCollection onlyTopics;
    onlyTopics.PutStream("index", index);
    onlyTopics.StoreCollectionFile(path_);
    EXPECT_EQ(CheckDocumentFile(path_), std::vector<std::string>{"the stream \"main\" is missing"});
    EXPECT_THROW(ReadDocumentContents(path_), EDocumentDamaged);
}

// A sample document whose collection is changed by hand before it is
// stored again.
struct CraftedFile {
    const char* Name;
    std::function<void(container::TStreamCollection&)> Craft;
    // How the first problem the checker gives begins.
    const char* Expected;
};

void EmptyStream(container::TStreamCollection& collection, const char* name) {
    container::TMemoryStream empty;
    collection.PutStream(name, empty);
}

// Puts `bytes` at `at` in the index file of the topics image.
void PatchTopicsIndex(container::TStreamCollection& collection, std::size_t at,
                      const std::vector<std::uint8_t>& bytes) {
    container::TMemoryStream topics;
    collection.FetchStream("index", topics);
    const std::span<std::uint8_t> image = topics.Bytes();
    const std::size_t indexAt = 8 + engine::GetLittleEndian<std::uint32_t>(image.data());
    std::copy(bytes.begin(), bytes.end(),
              image.begin() + static_cast<std::ptrdiff_t>(indexAt + at));
    collection.PutStream("index", topics);
}

// Writes the sample document to `path` with its collection changed.
void WriteChangedSample(const std::filesystem::path& path,
                        const std::function<void(container::TStreamCollection&)>& change) {
    WriteDocumentContents(SampleContents(), path);
    container::TStreamCollection collection;
    collection.LoadCollectionFile(path);
    change(collection);
    collection.StoreCollectionFile(path);
}

class CraftedDocument : public ::testing::TestWithParam<CraftedFile> {};

TEST_P(CraftedDocument, IsAProblemAndRefusedByEveryReader) {
    TempDirectory directory;
    const auto path = directory.File("crafted.qmr");
    WriteChangedSample(path, GetParam().Craft);
    KeepAsFuzzSeed(path, std::string("crafted_") + GetParam().Name);

    const std::vector<std::string> problems = CheckDocumentFile(path);
    ASSERT_FALSE(problems.empty());
    EXPECT_EQ(problems[0].rfind(GetParam().Expected, 0), 0u) << problems[0];
    EXPECT_ANY_THROW(InspectDocumentFile(path));
    EXPECT_THROW(ReadDocumentContents(path), EDocumentDamaged);
}

INSTANTIATE_TEST_SUITE_P(
    Files, CraftedDocument,
    ::testing::Values(
        // A table image has its length prefixes even for an empty table, so
        // an empty stream is damage, not an empty table.
        CraftedFile{"TopicsStreamEmpty", [](auto& c) { EmptyStream(c, "index"); },
                    "cat.dat: image refused"},
        CraftedFile{"ArticlesStreamEmpty", [](auto& c) { EmptyStream(c, "main"); },
                    "data.dat: image refused"},
        CraftedFile{"NoStreamAtAll", [](auto& c) { c.DropAllStreams(); },
                    "the stream \"index\" is missing"},
        // Keys of the index "index" are 108 bytes; cursors would read them
        // by the stated length.
        CraftedFile{"IndexKeyLength",
                    [](auto& c) {
                        PatchTopicsIndex(c, 14 + 120 + 31, {5, 0});
                    },
                    "cat.dat: image refused"},
        CraftedFile{"RecordStateKeyLength",
                    [](auto& c) {
                        PatchTopicsIndex(c, 14 + 31 * 120 + 31, {108, 0});
                    },
                    "cat.dat: image refused"},
        // The next new page would go there, growing the file to it: a page
        // boundary near 2,000,000,000.
        CraftedFile{"NextPageOffsetFarBeyondTheFile",
                    [](auto& c) {
                        PatchTopicsIndex(c, 9, {0x00, 0x90, 0x35, 0x77});
                    },
                    "cat.dat: image refused"}),
    [](const auto& info) { return std::string(info.param.Name); });

// A plain document file whose collection holds `entries` as they are,
// names repeated among them.
std::vector<std::uint8_t> RawCollectionFile(
    const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& entries) {
    container::TMemoryStream stream;
    container::TMemorySink sink(stream);
    container::TCollectionHeader{static_cast<std::int32_t>(entries.size())}.Encode(sink);
    for (const auto& [name, bytes] : entries) {
        container::WriteLittleEndian(sink, static_cast<std::uint16_t>(name.size()));
        sink.Write({reinterpret_cast<const std::uint8_t*>(name.data()), name.size()});
        container::WriteLittleEndian(sink, static_cast<std::uint32_t>(bytes.size()));
        sink.Write(bytes);
    }
    std::vector<std::uint8_t> file = {container::TContainerFlags::kNeither,
                                      container::TContainerFlags::kNeither};
    file.insert(file.end(), stream.Bytes().begin(), stream.Bytes().end());
    return file;
}

// Of streams with one name the last holds the image, also when the images
// go into the tables as they arrive: a sound image followed by an empty
// stream of the same name is damage, and an empty stream followed by a
// sound one is not.
TEST(DocumentFileRepeatedStream, TheLastStreamOfANameHoldsTheImage) {
    TempDirectory directory;
    const auto sample = directory.File("sample.qmr");
    WriteDocumentContents(SampleContents(), sample);
    container::TStreamCollection collection;
    collection.LoadCollectionFile(sample);
    const auto bytes = [&](const char* name) {
        const auto stream = collection.StreamBytes(name);
        return std::vector<std::uint8_t>(stream.begin(), stream.end());
    };
    const auto topics = bytes("index");
    const auto articles = bytes("main");
    const std::vector<std::uint8_t> none;

    const auto path = directory.File("repeated.qmr");
    const auto write = [&](const std::vector<std::uint8_t>& file) {
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    };

    write(RawCollectionFile({{"index", topics}, {"main", articles}, {"MAIN", none}}));
    const std::vector<std::string> problems = CheckDocumentFile(path);
    ASSERT_FALSE(problems.empty());
    EXPECT_EQ(problems[0].rfind("data.dat: image refused", 0), 0u) << problems[0];
    EXPECT_THROW(ReadDocumentContents(path), EDocumentDamaged);

    write(RawCollectionFile({{"index", topics}, {"main", none}, {"Main", articles}}));
    EXPECT_EQ(CheckDocumentFile(path), std::vector<std::string>{});
    EXPECT_EQ(ReadDocumentContents(path).Articles.size(), SampleContents().Articles.size());
}

// Damage done to the loaded tables behind the cursors' backs, then saved, so
// that the image is well-formed but its contents disagree.
struct Damage {
    const char* Name;
    std::function<void(TDocumentTables&)> Apply;
    // A part of the problem line the checker must give.
    const char* Expected;
};

void ChangeRecord(TDocumentTables& tables, bool articles, std::int32_t number,
                  const std::function<void(std::span<std::uint8_t>)>& change) {
    engine::TDataTable& table = (articles ? tables.Articles() : tables.Topics()).Table();
    engine::TRecord* record =
        table.DataFile()
            .FetchRecord(nullptr, number, engine::FetchDirection::Forward, false, false)
            .Record;
    change(record->Image());
    record->MarkDirty();
    table.DataFile().ReleaseRecord(*record);
}

const engine::FieldDescriptor& ArticleField(TDocumentTables& tables, int number) {
    return tables.Articles().Field(number);
}

// Makes topic 3 ("Cooking") a second topic 2: its fields through the
// cursor, which moves its keys, then its ID in the slot and at the end of
// its key in every index, where the ID or the auto-increment tail lies.
void DuplicateTopic(TDocumentTables& t) {
    engine::TDataCursor& topics = t.Topics();
    std::vector<std::uint8_t> image(static_cast<std::size_t>(topics.RecordSize()));
    ASSERT_EQ(topics.GoToPosition(1, image), 0);
    engine::WriteFieldValue(topics.Field(2), image, std::string("travel"));
    engine::WriteFieldValue(topics.Field(3), image, std::string("en"));
    topics.UpdateCurrentRecord(image, true, true);
    ChangeRecord(t, false, 3, [](std::span<std::uint8_t> record) {
        engine::PutLittleEndian<std::int32_t>(record.data() + engine::RecordHeader::kAutoIncAt, 2);
    });
    const auto idTwo = engine::RecordStateKey(engine::kRecordActive, 2);
    engine::TIndexFile& index = topics.Table().IndexFile();
    for (const int number : {engine::kPrimaryIndex, 1, engine::kRecordStateIndex}) {
        const engine::TPageRef leaf = index.LoadRoot(number);
        for (int position = 1; position <= leaf->Count(); ++position) {
            if (leaf->Reference(position) != 3)
                continue;
            std::vector<std::uint8_t> key(leaf->Key(position),
                                          leaf->Key(position) + leaf->KeyLength());
            std::copy(idTwo.end() - 4, idTwo.end(), key.end() - 4);
            leaf->SetCurrentPosition(position);
            leaf->ReplaceCurrentKey(key.data());
        }
    }
}

const Damage kDamages[] = {
    {"CategoryChangedWithoutItsKeys",
     [](TDocumentTables& t) {
         ChangeRecord(t, true, 2, [&](std::span<std::uint8_t> image) {
             image[ArticleField(t, 2).Offset + 1] ^= 0x20;
         });
     },
     "key of record 2 differs from the record"},
    {"RecordMarkedDeletedBehindTheIndexes",
     [](TDocumentTables& t) {
         ChangeRecord(t, false, 1, [](std::span<std::uint8_t> image) {
             image[engine::RecordHeader::kStatusAt] = engine::kRecordDeleted;
         });
     },
     "primary index names deleted record 1"},
    {"UnknownRecordStatus",
     [](TDocumentTables& t) {
         ChangeRecord(t, false, 3, [](std::span<std::uint8_t> image) {
             image[engine::RecordHeader::kStatusAt] = 7;
         });
     },
     "record 3 has status 7"},
    {"RecordCountOff",
     [](TDocumentTables& t) {
         engine::TIndexFile& index = t.Topics().Table().IndexFile();
         index.SetIndexRecordCount(index.IndexRecordCount() + 1);
     },
     "index header counts 4 records, the data file holds 3"},
    {"BodyPointsIntoAnotherChain",
     [](TDocumentTables& t) {
         ChangeRecord(t, true, 1, [&](std::span<std::uint8_t> image) {
             const auto slot = image.subspan(ArticleField(t, 3).Offset + 1u);
             engine::BlobSlot other;
             other.DecodeFrom(slot);
             other.FirstBlock += 512;
             other.EncodeTo(slot.first<engine::BlobSlot::kSize>());
         });
     },
     "blob chain is damaged"},
    {"LastAutoIncValueBelowTheStoredIds",
     [](TDocumentTables& t) { t.Topics().Table().DataFile().SetLastAutoIncValue(1); },
     "last auto-increment value 1 is below the stored value 3"},
    // Deleting either would take the other's keys by their bytes.
    {"TwoTopicsWithOneIdAndEqualKeys", DuplicateTopic,
     "records 2 and 3 hold one auto-increment value 2"},
    {"RequiredFlagDropped",
     [](TDocumentTables& t) {
         engine::TDataFile& data = t.Topics().Table().DataFile();
         engine::FieldDescriptor revised = data.Descriptor(2);
         revised.Required = 0;
         data.ReviseDescriptor(2, revised);
     },
     "field 2 is not the field Category the document defines"},
};

// The sample document with its tables changed by `damages`, in order.
void WriteDamagedSample(const std::filesystem::path& path,
                        std::initializer_list<const Damage*> damages) {
    WriteChangedSample(path, [&](container::TStreamCollection& collection) {
        TDocumentTables tables;
        for (const TableSchema* schema : {&TopicsSchema(), &ArticlesSchema()}) {
            container::TMemoryStream image;
            collection.FetchStream(schema->StreamName, image);
            tables.LoadImage(*schema, image.Bytes());
        }
        for (const Damage* damage : damages)
            damage->Apply(tables);
        for (const TableSchema* schema : {&TopicsSchema(), &ArticlesSchema()}) {
            container::TMemoryStream image = tables.SaveImage(*schema);
            collection.PutStream(schema->StreamName, image);
        }
    });
}

class DamagedDocument : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedDocument, IsReportedAndRefused) {
    TempDirectory directory;
    const auto path = directory.File("damaged.qmr");
    WriteDamagedSample(path, {&GetParam()});
    KeepAsFuzzSeed(path, std::string("damaged_") + GetParam().Name);
    const std::vector<std::string> problems = CheckDocumentFile(path);
    std::string all;
    for (const std::string& line : problems)
        all += line + "\n";
    EXPECT_NE(all.find(GetParam().Expected), std::string::npos) << all;
    EXPECT_THROW(ReadDocumentContents(path), EDocumentDamaged);
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedDocument, ::testing::ValuesIn(kDamages),
                         [](const auto& info) { return std::string(info.param.Name); });

// The files of a table are checked side by side; what they show is still
// listed in one order, the index's before the blob file's.
TEST(DamagedDocumentList, ListsTheProblemsOfEachFileInOneOrder) {
    const auto damage = [](std::string_view name) {
        return &*std::find_if(std::begin(kDamages), std::end(kDamages),
                              [&](const Damage& d) { return d.Name == name; });
    };
    TempDirectory directory;
    const auto path = directory.File("damaged.qmr");
    WriteDamagedSample(
        path, {damage("CategoryChangedWithoutItsKeys"), damage("BodyPointsIntoAnotherChain")});
    const std::vector<std::string> problems = CheckDocumentFile(path);
    const auto lineWith = [&](std::string_view text) {
        return std::find_if(
                   problems.begin(), problems.end(),
                   [&](const std::string& line) { return line.find(text) != std::string::npos; }) -
               problems.begin();
    };
    const auto keyLine = lineWith("key of record 2 differs from the record");
    const auto blobLine = lineWith("blob chain is damaged");
    ASSERT_LT(blobLine, static_cast<std::ptrdiff_t>(problems.size()));
    EXPECT_LT(keyLine, blobLine);
    for (int again = 0; again < 3; ++again)
        EXPECT_EQ(CheckDocumentFile(path), problems);
}

// A compressed document file of one stream, "main", stating `length`
// bytes: `image`, then zeros from blocks that decode in no bits, so that it
// takes a few hundred bytes however much it claims.
std::vector<std::uint8_t> ClaimingFile(const std::vector<std::uint8_t>& image,
                                       std::uint32_t length) {
    container::TMemoryStream stream;
    container::TMemorySink sink(stream);
    container::TCollectionHeader{1}.Encode(sink);
    container::WriteLittleEndian(sink, std::uint16_t{4});
    sink.Write(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>("main"), 4));
    container::WriteLittleEndian(sink, length);
    const auto header = stream.Size();
    sink.Write(image);
    std::vector<std::uint8_t> file = {container::TContainerFlags::kCompressed,
                                      container::TContainerFlags::kNeither};
    const auto payload =
        container::testing::ZeroFilledAfter({stream.Bytes().begin(), stream.Bytes().end()},
                                            static_cast<std::uint32_t>(header + length));
    file.insert(file.end(), payload.begin(), payload.end());
    return file;
}

// The articles image of an empty document, without its padding.
std::vector<std::uint8_t> SoundArticlesImage() {
    TDocumentTables tables;
    const container::TMemoryStream image = tables.SaveImage(ArticlesSchema());
    engine::TableImageLayout layout;
    EXPECT_TRUE(layout.DecodeFrom(image.Bytes(), true));
    return {image.Bytes().begin(), image.Bytes().begin() + layout.Length()};
}

void AddToPrefix(std::vector<std::uint8_t>& image, std::size_t at, std::uint32_t amount) {
    engine::PutLittleEndian<std::uint32_t>(
        image.data() + at, engine::GetLittleEndian<std::uint32_t>(image.data() + at) + amount);
}

// Where the articles image's index length lies.
std::size_t IndexPrefixAt(const std::vector<std::uint8_t>& image) {
    return 4 + engine::GetLittleEndian<std::uint32_t>(image.data());
}

struct ClaimingImage {
    const char* Name;
    std::function<std::vector<std::uint8_t>()> Image;
};

constexpr std::uint32_t kClaimed = 256u << 20;

class ClaimingDocument : public ::testing::TestWithParam<ClaimingImage> {};

// However much a stream claims, reading it ends at the first length or
// header that does not hold, having taken little memory for it.
TEST_P(ClaimingDocument, IsRefusedWithoutExpandingWhatItClaims) {
    TempDirectory directory;
    const auto path = directory.File("claiming.qmr");
    const auto file = ClaimingFile(GetParam().Image(), kClaimed);
    ASSERT_LT(file.size(), 4096u);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));

    RestartPeakResident();
    const long before = PeakResidentKilobytes();
    const std::vector<std::string> problems = CheckDocumentFile(path);
    EXPECT_THROW(ReadDocumentContents(path), EDocumentDamaged);
    EXPECT_ANY_THROW(InspectDocumentFile(path));
    EXPECT_LT(PeakResidentKilobytes() - before, 32 * 1024) << "KiB taken to refuse it";
    ASSERT_FALSE(problems.empty());
    EXPECT_EQ(problems[0].rfind("data.dat: image refused", 0), 0u) << problems[0];
}

// Shows an entry to its check and notes how far it was shown.
class TFurthestShown final : public container::TEntryCheck {
public:
    TFurthestShown(std::unique_ptr<container::TEntryCheck> check, std::size_t& furthest)
        : check_(std::move(check)), furthest_(furthest) {}

    void Received(std::span<const std::uint8_t> bytes) override {
        furthest_ = std::max(furthest_, bytes.size());
        if (check_)
            check_->Received(bytes);
    }

private:
    std::unique_ptr<container::TEntryCheck> check_;
    std::size_t& furthest_;
};

TEST_P(ClaimingDocument, IsRefusedHavingExpandedLittleOfIt) {
    TDocumentTables tables;
    const container::TEntryChecks checks = ImageStreamChecks(tables);
    std::size_t furthest = 0;
    container::TStreamCollection collection;
    collection.CheckEntries = [&](std::string_view name, std::uint32_t length) {
        return std::make_unique<TFurthestShown>(checks(name, length), furthest);
    };
    container::TMemoryStream file(ClaimingFile(GetParam().Image(), kClaimed));
    try {
        collection.ReadCollection(file);
        ADD_FAILURE() << "read in full";
    } catch (const EDocumentDamaged& error) {
        EXPECT_EQ(error.Problem().rfind("data.dat: image refused", 0), 0u) << error.Problem();
    }
    EXPECT_LE(furthest, 64u * 1024) << "bytes expanded";
    EXPECT_TRUE(collection.StreamNames().empty());

    // The same file claiming less seeds the document fuzzer, whose inputs
    // may not claim as much.
    const auto seed = ClaimingFile(GetParam().Image(), 32u << 20);
    TempDirectory directory;
    const auto path = directory.File("seed.qmr");
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(seed.data()), std::streamsize(seed.size()));
    KeepAsFuzzSeed(path, std::string("claiming_") + GetParam().Name);
}

INSTANTIATE_TEST_SUITE_P(
    Images, ClaimingDocument,
    ::testing::Values(ClaimingImage{"Zeros", [] { return std::vector<std::uint8_t>{}; }},
                      ClaimingImage{"DataLengthBeyondTheStream",
                                    [] {
                                        return std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0x7F};
                                    }},
                      // Sound parts, then padding far beyond the image's last step.
                      ClaimingImage{"SoundImageThenZeros", SoundArticlesImage},
                      ClaimingImage{"DataLengthUnlikeItsHeader",
                                    [] {
                                        auto image = SoundArticlesImage();
                                        AddToPrefix(image, 0, 128u << 20);
                                        return image;
                                    }},
                      ClaimingImage{"IndexLengthUnlikeItsHeader",
                                    [] {
                                        auto image = SoundArticlesImage();
                                        AddToPrefix(image, IndexPrefixAt(image), 128u << 20);
                                        return image;
                                    }}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace qm::document
