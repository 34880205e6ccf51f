/*
 * Tests a collection of named streams that is saved as one file: two flag bytes, then a payload
 * that may be compressed, enciphered or both. Written turns a collection into file bytes and Read
 * loads such bytes back; many tests compare or hand-build these bytes. Failure tests take a
 * snapshot first and require that a load which throws changes neither entries nor settings. Later
 * tests cover storing through real files, and the checks and takers that see an entry's bytes
 * while it is being read.
 */
#include "container/stream_collection.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "codec_test_data.h"
#include "container/corrupt_file.h"
#include "container/entry_check.h"
#include "container/file_io.h"
#include "container/stream_cipher.h"
#include "container/stream_error.h"
#include "peak_memory.h"

namespace qm::container {
namespace {

using testing::ArticleText;
using testing::Bytes;
using testing::Compress;
using testing::Contents;
using testing::Expand;
using testing::ZeroBitBlocks;
using testing::ZeroFilledAfter;

TMemoryStream Stream(std::string_view text) {
    return TMemoryStream(Bytes(text));
}

// Starts from an empty stream each time, so a missing entry and an entry without data both come
// back as an empty vector.
std::vector<std::uint8_t> Fetch(const TStreamCollection& collection, std::string_view name) {
    TMemoryStream stream;
    collection.FetchStream(name, stream);
    return Contents(stream);
}

// Gives the complete file image. Since it covers all entries in a fixed order, it also serves as a
// snapshot for comparing a collection before and after.
std::vector<std::uint8_t> Written(const TStreamCollection& collection) {
    TMemoryStream file;
    collection.WriteCollection(file);
    return Contents(file);
}

// Drops the two flag bytes, which stay outside compression and enciphering. The input must hold at
// least two bytes.
std::vector<std::uint8_t> Payload(const std::vector<std::uint8_t>& file) {
    return {file.begin() + 2, file.end()};
}

void Read(TStreamCollection& collection, const std::vector<std::uint8_t>& file) {
    TMemoryStream stream(file);
    collection.ReadCollection(stream);
}

// A plain collection holding "index" and "main", as a saved document does.
class StreamCollection : public ::testing::Test {
protected:
    // "main" is put in before "index" on purpose, so that sorted output can be told from insertion
    // order.
    StreamCollection() {
        plain_.Compressed = false;
        auto main = Stream("M");
        auto index = Stream("II");
        plain_.PutStream("main", main);
        plain_.PutStream("index", index);
    }

    TStreamCollection plain_;
};

// Numbers are little-endian. Each entry is a 2-byte name length, the name, a 4-byte data length
// and the data, so "index" with "II" takes 2 + 5 + 4 + 2 = 13 bytes.
TEST_F(StreamCollection, PlainFileLayoutIsFlagsSignatureCountAndSortedEntries) {
    const std::vector<std::uint8_t> expected = {
        0x20, 0x20,                              // not compressed, not enciphered
        1,    2,    3,   4,   5,   6,   7,   8,  // signature
        2,    0,    0,   0,                      // entries
        5,    0,    'i', 'n', 'd', 'e', 'x', 2, 0, 0, 0,  'I', 'I',  //
        4,    0,    'm', 'a', 'i', 'n', 1,   0, 0, 0, 'M'};
    EXPECT_EQ(Written(plain_), expected);
}

TEST_F(StreamCollection, CompressedPayloadExpandsToTheCollectionStream) {
    const auto plain = Written(plain_);
    plain_.Compressed = true;
    const auto compressed = Written(plain_);
    ASSERT_EQ(compressed[0], 0x26);
    EXPECT_EQ(compressed[1], 0x20);
    // Compression wraps everything after the flags, signature and count included, so expanding it
    // must give exactly the plain payload.
    EXPECT_EQ(Expand(Payload(compressed)), Payload(plain));
}

// Nothing is set here, so this also pins compression as the default. The twelve bytes are the
// 8-byte signature and a 4-byte count of zero.
TEST(StreamCollectionDefaults, EmptyCollectionStoresACompressedTwelveByteStream) {
    const TStreamCollection empty;
    const auto file = Written(empty);
    ASSERT_EQ(file[0], 0x26);
    EXPECT_EQ(Expand(Payload(file)),
              (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 0}));
}

// Putting "Main" finds the existing "main" and replaces only its data; the name saved to the file
// stays as first given.
TEST_F(StreamCollection, NamesIgnoreCaseAndKeepTheirFirstSpelling) {
    EXPECT_EQ(Fetch(plain_, "MAIN"), Bytes("M"));
    auto replacement = Stream("new");
    plain_.PutStream("Main", replacement);
    EXPECT_EQ(Fetch(plain_, "main"), Bytes("new"));
    EXPECT_EQ(plain_.StreamNames(), (std::vector<std::string>{"index", "main"}));
    const auto file = Written(plain_);
    EXPECT_NE(std::search(file.begin(), file.end(), std::begin("main"), std::end("main") - 1),
              file.end());
    EXPECT_EQ(std::search(file.begin(), file.end(), std::begin("Main"), std::end("Main") - 1),
              file.end());
}

TEST_F(StreamCollection, PutCopiesTheWholeStreamAndLeavesItAtItsEnd) {
    auto source = Stream("whole content");
    // The position before the call must not matter: all 13 bytes are copied, not just those from 6
    // onwards.
    source.SetPosition(6);
    plain_.PutStream("copy", source);
    EXPECT_EQ(source.Position(), source.Size());
    source.SetPosition(0);
    // Overwriting the source afterwards shows that the collection holds its own copy.
    source.Write(Bytes("changed"));
    EXPECT_EQ(Fetch(plain_, "copy"), Bytes("whole content"));
}

TEST_F(StreamCollection, EmptyNamesAreIgnored) {
    auto source = Stream("x");
    plain_.PutStream("", source);
    EXPECT_EQ(source.Position(), 0u);
    TMemoryStream target(Bytes("abc"));
    target.SetPosition(2);
    plain_.FetchStream("", target);
    EXPECT_EQ(target.Position(), 2u) << "an empty name does nothing at all";
    // Byte 10 is the low byte of the count, after 2 flag bytes and 8 signature bytes.
    EXPECT_EQ(Written(plain_)[10], 2) << "still two entries";
}

// Fetching writes at the target's current position and then rewinds to 0. A missing name adds
// nothing but still rewinds, unlike an empty name, which leaves the position alone.
TEST_F(StreamCollection, FetchAppendsAtThePositionAndRewinds) {
    TMemoryStream target(Bytes("abc"));
    target.SetPosition(3);
    plain_.FetchStream("index", target);
    EXPECT_EQ(Contents(target), Bytes("abcII"));
    EXPECT_EQ(target.Position(), 0u);

    target.SetPosition(1);
    plain_.FetchStream("missing", target);
    EXPECT_EQ(Contents(target), Bytes("abcII"));
    EXPECT_EQ(target.Position(), 0u);
}

// Taking empties the entry but keeps its name in the collection, so it would still be saved, with
// no data. An unknown name yields an empty stream instead of an error.
TEST_F(StreamCollection, TakeHandsTheStreamOverAndLeavesTheEntryEmpty) {
    const TMemoryStream taken = plain_.TakeStream("INDEX");
    EXPECT_EQ(Contents(taken), Bytes("II"));
    EXPECT_EQ(taken.Position(), 0u);
    EXPECT_EQ(plain_.StreamNames(), (std::vector<std::string>{"index", "main"}));
    EXPECT_TRUE(plain_.StreamBytes("index").empty());
    EXPECT_EQ(plain_.TakeStream("missing").Size(), 0u);
    EXPECT_EQ(Contents(plain_.TakeStream("main")), Bytes("M"));
}

TEST_F(StreamCollection, ZeroLengthEntryHasALengthFieldAndNoData) {
    TStreamCollection collection;
    collection.Compressed = false;
    TMemoryStream empty;
    collection.PutStream("e", empty);
    const auto file = Written(collection);
    EXPECT_EQ(file, (std::vector<std::uint8_t>{0x20, 0x20, 1, 2, 3, 4,   5, 6, 7, 8, 1,
                                               0,    0,    0, 1, 0, 'e', 0, 0, 0, 0}));
    TStreamCollection loaded;
    Read(loaded, file);
    TMemoryStream target(Bytes("kept"));
    // Fetching an entry of no bytes must not clear what the target already holds.
    loaded.FetchStream("E", target);
    EXPECT_EQ(Contents(target), Bytes("kept"));
}

TEST_F(StreamCollection, DropAllStreamsEmptiesTheCollection) {
    plain_.DropAllStreams();
    EXPECT_TRUE(Fetch(plain_, "main").empty());
    // 2 flag bytes, 8 of signature and 4 of count remain.
    EXPECT_EQ(Written(plain_).size(), 14u);
}

TEST(StreamCollectionRoundTrip, EveryCombinationOfSettingsRestoresTheStreams) {
    const auto body = ArticleText(50000, 9);
    for (const bool compressed : {false, true}) {
        for (const bool encrypted : {false, true}) {
            SCOPED_TRACE(std::to_string(compressed) + std::to_string(encrypted));
            TStreamCollection source;
            source.Compressed = compressed;
            source.Encrypted = encrypted;
            source.Key = "secret";
            TMemoryStream main(body);
            source.PutStream("main", main);
            const auto file = Written(source);
            EXPECT_EQ(file[0], compressed ? 0x26 : 0x20);
            EXPECT_EQ(file[1], encrypted ? 0x2A : 0x20);

            TStreamCollection loaded;
            // Starts with the opposite setting, so the later comparison passes only if loading
            // takes the value from the file's flags.
            loaded.Compressed = !compressed;
            loaded.Key = "secret";
            Read(loaded, file);
            EXPECT_EQ(Fetch(loaded, "main"), body);
            EXPECT_EQ(loaded.Compressed, compressed);
            EXPECT_EQ(loaded.Encrypted, encrypted);
        }
    }
}

// Asking for encryption is not enough: without a key the second flag says not enciphered, and the
// signature can be read directly at offset 2.
TEST(StreamCollectionCipher, EncryptedWithoutAKeyWritesNoCipher) {
    TStreamCollection collection;
    collection.Compressed = false;
    collection.Encrypted = true;
    TMemoryStream data(Bytes("data"));
    collection.PutStream("s", data);
    const auto file = Written(collection);
    EXPECT_EQ(file[1], 0x20);
    EXPECT_EQ(std::vector<std::uint8_t>(file.begin() + 2, file.begin() + 10),
              (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(StreamCollectionCipher, KeyFromTheAskEventIsKeptForTheNextStore) {
    TStreamCollection writer;
    writer.Encrypted = true;
    writer.Key = "asked key";
    const auto file = Written(writer);

    TStreamCollection reader;
    int asked = 0;
    // Called because the reader has no key of its own. The answer is stored in Key, so the later
    // Written enciphers without asking again.
    reader.OnAskForKey = [&](TStreamCollection& sender) {
        EXPECT_EQ(&sender, &reader);
        ++asked;
        return std::string("asked key");
    };
    Read(reader, file);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(reader.Encrypted);
    EXPECT_EQ(reader.Key, "asked key");
    EXPECT_EQ(Written(reader)[1], 0x2A);
}

// Counts the corrupt notifications and checks that a failed load left the
// collection as it was.
class StreamCollectionLoadFailure : public StreamCollection {
protected:
    // The base fixture has already filled plain_ when this runs. The snapshot is taken after the
    // key is set, and the handler refers to this object, which owns plain_ and so outlives its
    // use.
    StreamCollectionLoadFailure() {
        plain_.Key = "old key";
        plain_.OnCorrupt = [this](TStreamCollection& sender) {
            EXPECT_EQ(&sender, &plain_);
            ++corruptCalls_;
        };
        before_ = Written(plain_);
    }

    // The key is compared separately because it leaves no trace in the written bytes while
    // encryption is off.
    void ExpectUnchanged() {
        EXPECT_EQ(Written(plain_), before_);
        EXPECT_EQ(plain_.Key, "old key");
        EXPECT_FALSE(plain_.Compressed);
        EXPECT_FALSE(plain_.Encrypted);
    }

    // corruptCalls is the running total since the fixture was built, not the number for this one
    // load, so successive failures in a test pass 1, 2, 3.
    template <typename TError>
    void ExpectLoadFails(const std::vector<std::uint8_t>& file, int corruptCalls) {
        EXPECT_THROW(Read(plain_, file), TError);
        EXPECT_EQ(corruptCalls_, corruptCalls);
        ExpectUnchanged();
    }

    int corruptCalls_ = 0;
    std::vector<std::uint8_t> before_;
};

// flags is taken by value and extended into the complete file, leaving the caller's vectors alone.
std::vector<std::uint8_t> FileOf(std::vector<std::uint8_t> flags,
                                 const std::vector<std::uint8_t>& payload) {
    flags.insert(flags.end(), payload.begin(), payload.end());
    return flags;
}

// The collection stream of one entry "a" whose data length is `dataLength`
// but which carries only `present` bytes.
std::vector<std::uint8_t> OneEntry(std::uint8_t dataLength, std::size_t present) {
    // Offsets matter to the tests that damage this stream: signature at 0 to 7, count at 8 to 11,
    // name length at 12, the name at 14, data length at 15 to 18, data from 19. The length is a
    // single byte here, so at most 255 can be claimed.
    std::vector<std::uint8_t> stream = {1, 2, 3, 4, 5,   6,          7, 8, 1, 0,
                                        0, 0, 1, 0, 'a', dataLength, 0, 0, 0};
    stream.insert(stream.end(), present, 'x');
    return stream;
}

// A signature cut short after three bytes also counts as corrupt, although a file that ends within
// its flags is a plain read error.
TEST_F(StreamCollectionLoadFailure, WrongSignatureIsCorrupt) {
    auto stream = OneEntry(1, 1);
    stream[5] = 0;
    ExpectLoadFails<ECorruptFile>(FileOf({0x20, 0x20}, stream), 1);
    ExpectLoadFails<ECorruptFile>(FileOf({0x26, 0x20}, Compress(stream)), 2);
    ExpectLoadFails<ECorruptFile>(FileOf({0x20, 0x20}, {1, 2, 3}), 3);
}

// A few bytes of blocks that decode in no bits claim half a gigabyte of
// zeros; the collection is refused at its signature, after one window, so
// the refusal costs next to nothing rather than what the length claims.
TEST_F(StreamCollectionLoadFailure, CompressedBombFailsAtTheSignature) {
    const auto payload = ZeroBitBlocks(512u << 20, 32);
    ASSERT_LT(payload.size(), 240u);
    // The peak is restarted after the payload has been built, so only the load itself is measured.
    RestartPeakResident();
    const long before = PeakResidentKilobytes();
    ExpectLoadFails<ECorruptFile>(FileOf({0x26, 0x20}, payload), 1);
    EXPECT_LT(PeakResidentKilobytes() - before, 64 * 1024) << "KiB taken to refuse it";
}

// The compressed form states the length of the whole collection stream, so
// more than its entries take is damage, and expanding it would cost all the
// length claims.
TEST_F(StreamCollectionLoadFailure, StatedLengthBeyondTheLastEntryIsCorrupt) {
    // The entry ends after 20 bytes but the compressed form will state 21. In a plain file, bytes
    // after the entries are tolerated, as the test of non-positive counts shows.
    auto stream = OneEntry(1, 1);
    stream.push_back(0);
    ExpectLoadFails<ECorruptFile>(FileOf({0x26, 0x20}, Compress(stream)), 1);
}

// Read as plain, the compressed bytes do not begin with the signature, so a wrong flag is caught
// without trying to expand anything.
TEST_F(StreamCollectionLoadFailure, CompressedPayloadUnderThePlainFlagIsCorrupt) {
    ExpectLoadFails<ECorruptFile>(FileOf({0x20, 0x20}, Compress(OneEntry(1, 1))), 1);
}

TEST_F(StreamCollectionLoadFailure, DamagedCompressedDataIsCorrupt) {
    // Expansion fails on a block of no symbols.
    ExpectLoadFails<ECorruptFile>(FileOf({0x26, 0x20}, {5, 0, 0, 0, 0, 0, 0, 0}), 1);
    // Too short to hold the length.
    ExpectLoadFails<ECorruptFile>(FileOf({0x26, 0x20}, {5}), 2);
}

TEST_F(StreamCollectionLoadFailure, EncipheredFileWithoutAKeyIsCorrupt) {
    TStreamCollection writer;
    writer.Encrypted = true;
    writer.Key = "k";
    plain_.Key.clear();
    // The snapshot is retaken because the key has changed. ExpectLoadFails cannot be used here, as
    // it insists on "old key". No ask event is set either, so no key can be had.
    before_ = Written(plain_);
    EXPECT_THROW(Read(plain_, Written(writer)), ECorruptFile);
    EXPECT_EQ(corruptCalls_, 1);
    EXPECT_EQ(Written(plain_), before_);
    EXPECT_TRUE(plain_.Key.empty());
}

// The load reports ECorruptFile and notifies once; the caller's own key survives, so another one
// can be tried.
TEST_F(StreamCollectionLoadFailure, WrongKeyIsCorrupt) {
    TStreamCollection writer;
    writer.Encrypted = true;
    writer.Key = "right key";
    TMemoryStream data(ArticleText(3000, 1));
    writer.PutStream("main", data);
    ExpectLoadFails<ECorruptFile>(Written(writer), 1);
}

// Data that simply runs out is kept apart from corruption: EReadError is raised and OnCorrupt
// stays silent, so the expected total is 0 throughout. The cases are a missing second flag, 4
// bytes of 5, 3 of 200, and one entry of two.
TEST_F(StreamCollectionLoadFailure, ShortFilesAndEntriesAreStreamReadErrors) {
    ExpectLoadFails<EReadError>({0x20}, 0);
    ExpectLoadFails<EReadError>(FileOf({0x20, 0x20}, OneEntry(5, 4)), 0);
    ExpectLoadFails<EReadError>(FileOf({0x26, 0x20}, Compress(OneEntry(200, 3))), 0);
    // The count promises a second entry that is not there.
    auto stream = OneEntry(1, 1);
    stream[8] = 2;
    ExpectLoadFails<EReadError>(FileOf({0x20, 0x20}, stream), 0);
}

TEST(StreamCollectionLoad, NonPositiveCountGivesAnEmptyCollection) {
    TStreamCollection collection;
    auto old = Stream("old");
    collection.PutStream("old", old);
    // The count is signed, so four 0xFF bytes mean -1. The load succeeds, drops the old entry and
    // ignores the three bytes that follow.
    Read(collection, {0x20, 0x20, 1, 2, 3, 4, 5, 6, 7, 8, 0xFF, 0xFF, 0xFF, 0xFF, 'j', 'u', 'n'});
    EXPECT_TRUE(Fetch(collection, "old").empty());
    EXPECT_FALSE(collection.Compressed);
}

// "B" and "b" are one entry: its spelling comes from the first and its data, '3', from the last.
// Sorting ignores case too, since by byte value 'B' would come before 'a'.
TEST(StreamCollectionLoad, RepeatedNameKeepsTheFirstSpellingAndTheLastStream) {
    const std::vector<std::uint8_t> file = {0x20, 0x20, 1,   2, 3, 4, 5, 6,   7, 8, 3, 0, 0, 0,  //
                                            1,    0,    'B', 1, 0, 0, 0, '1',                    //
                                            1,    0,    'a', 1, 0, 0, 0, '2',                    //
                                            1,    0,    'b', 1, 0, 0, 0, '3'};
    TStreamCollection collection;
    Read(collection, file);
    EXPECT_EQ(Fetch(collection, "b"), Bytes("3"));
    collection.Compressed = false;
    EXPECT_EQ(Written(collection),
              (std::vector<std::uint8_t>{0x20, 0x20, 1, 2, 3, 4, 5,   6, 7, 8,   2, 0, 0, 0, 1,
                                         0,    'a',  1, 0, 0, 0, '2', 1, 0, 'B', 1, 0, 0, 0, '3'}));
}

// Files in a scratch folder of their own.
class StreamCollectionFile : public StreamCollection {
protected:
    // Process id and test name keep tests that run at the same time apart. Clearing the folder
    // first removes what an earlier run with the same id might have left, which would upset the
    // file counts.
    StreamCollectionFile()
        : folder_(std::filesystem::temp_directory_path() /
                  ("qm-collection-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }
    ~StreamCollectionFile() override { std::filesystem::remove_all(folder_); }

    // Counts direct children only, without descending, so a leftover temporary file next to the
    // target shows up as one too many.
    std::size_t FilesInFolder() const {
        return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder_),
                                                      std::filesystem::directory_iterator()));
    }

    std::filesystem::path folder_;
};

TEST_F(StreamCollectionFile, StoreAndLoadThroughAFile) {
    const auto path = folder_ / "doc.qmr";
    plain_.Compressed = true;
    plain_.StoreCollectionFile(path);
    EXPECT_EQ(Contents(ReadWholeFile(path)), Written(plain_));

    TStreamCollection loaded;
    loaded.LoadCollectionFile(path);
    EXPECT_EQ(Fetch(loaded, "main"), Bytes("M"));
    EXPECT_EQ(Fetch(loaded, "index"), Bytes("II"));
    EXPECT_EQ(FilesInFolder(), 1u);
}

TEST_F(StreamCollectionFile, StoreReplacesAnExistingFileAndKeepsItsPermissions) {
    const auto path = folder_ / "doc.qmr";
    // The temporary ofstream closes at the end of this statement, so the text is on file before
    // the permissions change. Being longer than the new content, it would leave a tail if it were
    // merely overwritten.
    std::ofstream(path) << "an older and much longer file than the new one will be";
    ::chmod(path.c_str(), 0640);
    plain_.StoreCollectionFile(path);
    EXPECT_EQ(Contents(ReadWholeFile(path)), Written(plain_));
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The mask strips the file type bits that st_mode also carries.
    EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST_F(StreamCollectionFile, FailedStoreLeavesNoTemporaryFileBehind) {
    const auto path = folder_ / "taken";
    std::filesystem::create_directory(path);
    // With a file inside, the folder cannot be replaced by a rename. The single entry counted
    // afterwards is this folder itself.
    std::ofstream(path / "inside") << "x";
    EXPECT_THROW(plain_.StoreCollectionFile(path), EFCreateError);
    EXPECT_EQ(FilesInFolder(), 1u);
    EXPECT_TRUE(std::filesystem::is_directory(path));
    EXPECT_THROW(plain_.StoreCollectionFile(folder_ / "no such folder" / "doc.qmr"), EFCreateError);
}

// Storing follows the link: the link stays a link and its target receives the new content.
TEST_F(StreamCollectionFile, StoreThroughALinkReplacesTheLinkedFile) {
    const auto target = folder_ / "real.qmr";
    const auto link = folder_ / "link.qmr";
    std::ofstream(target) << "old";
    std::filesystem::create_symlink(target, link);
    plain_.StoreCollectionFile(link);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(Contents(ReadWholeFile(target)), Written(plain_));
}

// A device, a pipe or a folder is never swapped for a regular file, also
// not through a link (as root, replacing /dev/full would damage the
// system).
TEST_F(StreamCollectionFile, StoreRefusesWhatIsNotARegularFile) {
    const auto fifo = folder_ / "pipe";
    // Opening a pipe for writing normally waits for a reader, and there is none here, so the store
    // has to refuse it by its type.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto link = folder_ / "link-to-device";
    std::filesystem::create_symlink("/dev/null", link);
    for (const std::filesystem::path& target : {fifo, link, folder_}) {
        EXPECT_THROW(plain_.StoreCollectionFile(target), EFCreateError) << target;
    }
    EXPECT_EQ(std::filesystem::status(fifo).type(), std::filesystem::file_type::fifo);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    // status follows links, so this looks at the device itself.
    EXPECT_EQ(std::filesystem::status("/dev/null").type(), std::filesystem::file_type::character);
}

TEST_F(StreamCollectionFile, MissingFileCannotBeOpened) {
    EXPECT_THROW(plain_.LoadCollectionFile(folder_ / "absent.qmr"), EFOpenError);
}

// What the checks of a read were shown: per entry, the sizes it saw.
struct TShown {
    // Each size is the total shown so far, not the length of the newest piece.
    std::map<std::string, std::vector<std::size_t>> Sizes;
    std::map<std::string, std::uint32_t> Stated;
};

// Records every call and checks that each shows the entry's first bytes;
// refuses an entry once it has been shown more than `refuseBeyond` bytes.
class TRecordingCheck final : public TEntryCheck {
public:
    TRecordingCheck(TShown& shown, std::string name, std::size_t refuseBeyond)
        : shown_(shown), name_(std::move(name)), refuseBeyond_(refuseBeyond) {}

    // bytes is the entry from its start up to what has arrived. The size is recorded before the
    // refusal, so a test can still see which call was refused.
    void Received(std::span<const std::uint8_t> bytes) override {
        auto& sizes = shown_.Sizes[name_];
        sizes.push_back(bytes.size());
        if (bytes.size() > refuseBeyond_)
            throw std::runtime_error("refused " + name_);
    }

private:
    TShown& shown_;
    std::string name_;
    std::size_t refuseBeyond_;
};

// The factory runs once per entry with the name and the stated length, before any data is shown.
// It keeps a reference to shown, which must therefore outlive the reads; the default limit refuses
// nothing.
TEntryChecks Recording(TShown& shown, std::size_t refuseBeyond = SIZE_MAX) {
    return [&shown, refuseBeyond](std::string_view name, std::uint32_t length) {
        shown.Stated[std::string(name)] = length;
        return std::make_unique<TRecordingCheck>(shown, std::string(name), refuseBeyond);
    };
}

// A collection, compressed or plain, of a long entry "main", a short one
// "index" and an empty one.
class StreamCollectionChecks : public ::testing::TestWithParam<bool> {
protected:
    StreamCollectionChecks() {
        TStreamCollection writer;
        writer.Compressed = GetParam();
        TMemoryStream main(big_);
        writer.PutStream("main", main);
        auto index = Stream("II");
        writer.PutStream("index", index);
        auto empty = Stream("");
        writer.PutStream("empty", empty);
        // big_ is initialised where it is declared, before this body runs, so it is ready for use
        // above.
        file_ = Written(writer);
    }

    const std::vector<std::uint8_t> big_ = ArticleText(3'000'000, 7);
    std::vector<std::uint8_t> file_;
};

// A check sees its entry grow from a first small piece to the whole, and
// the entry read is what was written.
TEST_P(StreamCollectionChecks, EachEntryIsShownAsItArrives) {
    TStreamCollection reader;
    TShown shown;
    reader.CheckEntries = Recording(shown);
    Read(reader, file_);

    EXPECT_EQ(Fetch(reader, "main"), big_);
    EXPECT_EQ(shown.Stated["main"], big_.size());
    EXPECT_EQ(shown.Stated["empty"], 0u);
    // The check for an empty entry is created, as its stated length of 0 proves, but never called.
    EXPECT_EQ(shown.Sizes.count("empty"), 0u) << "no bytes, nothing to show";
    EXPECT_EQ(shown.Sizes["index"], std::vector<std::size_t>{2});
    const auto& sizes = shown.Sizes["main"];
    ASSERT_GT(sizes.size(), 3u);
    EXPECT_LE(sizes.front(), 4096u);
    EXPECT_TRUE(std::is_sorted(sizes.begin(), sizes.end()));
    EXPECT_EQ(std::adjacent_find(sizes.begin(), sizes.end()), sizes.end()) << "each call more";
    EXPECT_EQ(sizes.back(), big_.size());
    // Steps of 4096 bytes would need over 700 calls for 3,000,000 bytes, so the pieces must grow;
    // doubling each time would need about 11.
    EXPECT_LT(sizes.size(), 40u) << "a long entry in few pieces";
}

// Keeps what it is handed of one entry, refusing it past `refuseBeyond`
// bytes.
class TKeepingTaker final : public TEntryTaker {
public:
    TKeepingTaker(std::vector<std::uint8_t>& kept, std::vector<std::size_t>& pieces,
                  std::size_t refuseBeyond)
        : kept_(kept), pieces_(pieces), refuseBeyond_(refuseBeyond) {}

    // A taker is handed only the new bytes, unlike a check, so the limit is compared with
    // everything kept so far. The piece that crosses the limit is kept before the refusal.
    void Take(std::span<const std::uint8_t> bytes) override {
        kept_.insert(kept_.end(), bytes.begin(), bytes.end());
        pieces_.push_back(bytes.size());
        if (kept_.size() > refuseBeyond_)
            throw std::runtime_error("refused");
    }

private:
    std::vector<std::uint8_t>& kept_;
    std::vector<std::size_t>& pieces_;
    std::size_t refuseBeyond_;
};

// Takers for the entry "main" alone.
TEntryTakers TakingMain(std::vector<std::uint8_t>& kept, std::vector<std::size_t>& pieces,
                        std::size_t refuseBeyond = SIZE_MAX) {
    return [&kept, &pieces, refuseBeyond](
               std::string_view name, std::uint32_t) -> std::unique_ptr<TEntryTaker> {
        // Returning no taker leaves the entry to the usual path: it is checked and stored in the
        // collection.
        if (name != "main")
            return nullptr;
        return std::make_unique<TKeepingTaker>(kept, pieces, refuseBeyond);
    };
}

// A taken entry's bytes go to its taker, in order and in small pieces, in
// place of its check and of the collection, which keeps the entry empty;
// the other entries are read and checked as ever.
TEST_P(StreamCollectionChecks, TakenEntryGoesToItsTakerAlone) {
    // Both hooks are set on the same reader to show which one wins. For "main" the taker does, so
    // no check is even created, while its name still appears in the collection with no data.
    TStreamCollection reader;
    TShown shown;
    reader.CheckEntries = Recording(shown);
    std::vector<std::uint8_t> kept;
    std::vector<std::size_t> pieces;
    reader.TakeEntries = TakingMain(kept, pieces);
    Read(reader, file_);

    EXPECT_EQ(kept, big_);
    EXPECT_LE(*std::max_element(pieces.begin(), pieces.end()), 64u * 1024);
    EXPECT_EQ(shown.Stated.count("main"), 0u) << "a taken entry is not also checked";
    EXPECT_EQ(shown.Sizes["index"], std::vector<std::size_t>{2});
    EXPECT_EQ(reader.StreamNames(), (std::vector<std::string>{"empty", "index", "main"}));
    EXPECT_TRUE(Fetch(reader, "main").empty());
    EXPECT_EQ(Fetch(reader, "index"), Bytes("II"));
}

// Runs each test of the fixture on both forms of the file; the lambda names them by form in place
// of an index.
INSTANTIATE_TEST_SUITE_P(Forms, StreamCollectionChecks, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Compressed" : "Plain"; });

// An entry claiming 256 MiB in a few bytes of blocks that decode in no bits:
// the check refuses it at its first bytes, so the read fails having
// expanded next to nothing of it and leaves the collection as it was.
TEST_F(StreamCollectionLoadFailure, CheckRefusesAClaimedEntryAtItsFirstBytes) {
    // 256 << 20 is 0x10000000, stored little-endian as 0, 0, 0, 0x10, the last four bytes of the
    // stream below. Both must change together.
    constexpr std::uint32_t kClaimed = 256u << 20;
    const std::vector<std::uint8_t> stream = {1, 2, 3, 4,   5,   6,   7, 8, 1, 0,   0,
                                              0, 3, 0, 'b', 'i', 'g', 0, 0, 0, 0x10};
    const auto file = FileOf({0x26, 0x20}, ZeroFilledAfter(stream, stream.size() + kClaimed));
    ASSERT_LT(file.size(), 300u);

    TShown shown;
    // A limit of 0 makes the very first call throw, so the only size recorded is that of the first
    // piece, 4096 bytes.
    plain_.CheckEntries = Recording(shown, 0);
    RestartPeakResident();
    const long before = PeakResidentKilobytes();
    EXPECT_THROW(Read(plain_, file), std::runtime_error);
    EXPECT_LT(PeakResidentKilobytes() - before, 16 * 1024) << "KiB taken to refuse it";
    EXPECT_EQ(shown.Stated["big"], kClaimed);
    EXPECT_EQ(shown.Sizes["big"], std::vector<std::size_t>{4096});
    // An exception from a check reaches the caller as it is and does not count as corruption.
    EXPECT_EQ(corruptCalls_, 0);
    ExpectUnchanged();
}

// What a taker raises fails the read, which leaves the collection as it
// was.
TEST_F(StreamCollectionLoadFailure, TakerRefusalLeavesTheCollectionAsItWas) {
    TStreamCollection writer;
    writer.Compressed = true;
    TMemoryStream main(ArticleText(500'000, 3));
    writer.PutStream("main", main);

    std::vector<std::uint8_t> kept;
    std::vector<std::size_t> pieces;
    plain_.TakeEntries = TakingMain(kept, pieces, 100'000);
    EXPECT_THROW(Read(plain_, Written(writer)), std::runtime_error);
    // The limit is 100,000 and pieces are at most 64 KiB, so at most 165,536 bytes can be kept
    // when the refusal comes. Reading on to the end would give 500,000.
    EXPECT_LT(kept.size(), 200'000u) << "stopped at the refusal";
    EXPECT_EQ(corruptCalls_, 0);
    ExpectUnchanged();
}

}  // namespace
}  // namespace qm::container
