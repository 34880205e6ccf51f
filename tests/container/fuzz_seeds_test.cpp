/*
 * Builds a fixed table of named inputs for two fuzz targets and checks it against the files stored
 * in the source tree. A row holds a function rather than bytes, so both tests run the makers anew.
 * The makers put data through the compressor or a TStreamCollection, or put crafted bytes together
 * by hand. One test compares each result with its file, the other loads the collection rows
 * through ReadCollection. A maker must give the same bytes on every run, so generators take fixed
 * seed numbers.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "codec_test_data.h"
#include "container/corrupt_file.h"
#include "container/file_io.h"
#include "container/stream_collection.h"

// The fuzzers' seed corpora are made by the code itself. Each committed seed
// must equal what the code makes now; after a deliberate change of the
// compressor's output, rewrite them with QM_WRITE_FUZZ_SEEDS=1.
namespace qm::container {
namespace {

using testing::ArticleText;
using testing::Bytes;
using testing::Compress;
using testing::Contents;
using testing::DamagedAfterSevenWindows;
using testing::RandomBytes;
using testing::ZeroBitBlocks;
using testing::ZeroFilledAfter;

// Target is the corpus directory and Name the file in it, so the pair must be unique; "empty" can
// stand under both targets. Loads is read for fuzz_collection rows alone, and rows that leave it
// out get true.
struct TSeed {
    const char* Target;
    const char* Name;
    std::function<std::vector<std::uint8_t>()> Make;
    // A collection seed the container reads; crafted damage does not.
    bool Loads = true;
};

std::vector<std::uint8_t> Container(
    bool compressed, const char* key,
    const std::vector<std::pair<const char*, std::vector<std::uint8_t>>>& entries) {
    TStreamCollection collection;
    collection.Compressed = compressed;
    collection.Encrypted = key != nullptr;
    collection.Key = key != nullptr ? key : "";
    for (const auto& [name, data] : entries) {
        TMemoryStream stream(data);
        collection.PutStream(name, stream);
    }
    TMemoryStream file;
    collection.WriteCollection(file);
    return Contents(file);
}

// A compressed container whose payload is `payload`.
std::vector<std::uint8_t> CompressedFile(const std::vector<std::uint8_t>& payload) {
    std::vector<std::uint8_t> file = {0x26, 0x20};
    file.insert(file.end(), payload.begin(), payload.end());
    return file;
}

// A sound collection stream of one entry with one more byte behind it,
// compressed, so that the stated length runs past the last entry.
std::vector<std::uint8_t> StatedBeyondTheLastEntry() {
    // The container's first two bytes are dropped because CompressedFile puts its own pair in
    // front. The extra zero goes in before Compress, so that it counts in the stated length.
    std::vector<std::uint8_t> stream = Container(false, nullptr, {{"main", Bytes("M")}});
    stream.erase(stream.begin(), stream.begin() + 2);
    stream.push_back(0);
    return CompressedFile(Compress(stream));
}

// A compressed collection whose one entry claims 200 KiB, all zeros from
// blocks that decode in no bits.
std::vector<std::uint8_t> ClaimedEntry() {
    // The last four bytes, 0, 0x20, 3, 0, are the claimed size, low byte first: 0x32000 = 204800 =
    // 200 << 10. The length passed below is these 22 bytes plus that size, 204822, so the zeros
    // just cover the claim and the seed loads. Change the two numbers together.
    const std::vector<std::uint8_t> stream = {1, 2, 3, 4,   5,   6,   7,   8, 1,    0, 0,
                                              0, 4, 0, 'm', 'a', 'i', 'n', 0, 0x20, 3, 0};
    return CompressedFile(ZeroFilledAfter(stream, stream.size() + (200u << 10)));
}

std::vector<std::uint8_t> RunsAndText() {
    auto data = ArticleText(1500, 31);
    data.insert(data.begin() + 700, 600, ' ');
    return data;
}

const std::vector<TSeed>& Seeds() {
    static const std::vector<TSeed> seeds = {
        {"fuzz_expand", "empty", [] { return Compress({}); }},
        {"fuzz_expand", "run", [] { return Compress(Bytes("aaaaaaaaaaaaaaaaaaaa")); }},
        {"fuzz_expand", "article", [] { return Compress(ArticleText(3000, 32)); }},
        {"fuzz_expand", "random", [] { return Compress(RandomBytes(600, 33)); }},
        {"fuzz_expand", "small_alphabet", [] { return Compress(RandomBytes(3000, 34, 3)); }},
        {"fuzz_expand", "runs_and_text", [] { return Compress(RunsAndText()); }},
        {"fuzz_collection", "empty", [] { return Container(true, nullptr, {}); }},
        {"fuzz_collection", "plain_document",
         [] {
             return Container(false, nullptr, {{"main", Bytes("M")}, {"index", Bytes("II")}});
         }},
        {"fuzz_collection", "compressed_document",
         [] {
             return Container(
                 true, nullptr,
                 {{"main", ArticleText(1500, 35)}, {"index", RandomBytes(200, 36, 8)}});
         }},
        {"fuzz_collection", "enciphered_document",
         [] {
             return Container(true, "fuzz key", {{"main", ArticleText(800, 37)}});
         }},
        {"fuzz_collection", "enciphered_plain",
         [] {
             return Container(false, "fuzz key", {{"a", Bytes("x")}});
         }},
        {"fuzz_collection", "empty_entry",
         [] {
             return Container(false, nullptr, {{"e", {}}});
         }},
        {"fuzz_expand", "zero_bit_blocks", [] { return ZeroBitBlocks(1u << 17, 2); }},
        {"fuzz_expand", "damage_after_a_window", [] { return DamagedAfterSevenWindows(1u << 17); }},
        {"fuzz_collection", "zero_bit_bomb",
         [] { return CompressedFile(ZeroBitBlocks(1u << 18, 1)); }, false},
        {"fuzz_collection", "stated_beyond_last_entry", StatedBeyondTheLastEntry, false},
        {"fuzz_collection", "claimed_entry", ClaimedEntry},
    };
    return seeds;
}

std::filesystem::path SeedPath(const TSeed& seed) {
    return std::filesystem::path(QM_SOURCE_DIR) / "fuzz" / "corpus" / seed.Target / seed.Name;
}

TEST(FuzzSeeds, CommittedSeedsAreWhatTheCodeMakes) {
    // Merely being set counts, so QM_WRITE_FUZZ_SEEDS=0 rewrites the files too.
    const bool rewrite = std::getenv("QM_WRITE_FUZZ_SEEDS") != nullptr;
    for (const auto& seed : Seeds()) {
        const auto path = SeedPath(seed);
        const auto bytes = seed.Make();
        if (rewrite) {
            std::filesystem::create_directories(path.parent_path());
            // The temporary stream closes at the end of this statement, so the file is complete
            // before it is read back below. The checks run after a rewrite as well, so a failed
            // write shows up there.
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()),
                       static_cast<std::streamsize>(bytes.size()));
        }
        // A missing file ends the test at once, while a stale one is reported and the loop goes on
        // to the rest.
        ASSERT_TRUE(std::filesystem::exists(path)) << path << ": run with QM_WRITE_FUZZ_SEEDS=1";
        EXPECT_EQ(Contents(ReadWholeFile(path)), bytes)
            << path << " is stale: rewrite with QM_WRITE_FUZZ_SEEDS=1";
    }
}

TEST(FuzzSeeds, CollectionSeedsLoadUnlessCraftedNotTo) {
    for (const auto& seed : Seeds()) {
        // The std::string makes this compare characters; two plain pointers would compare
        // addresses.
        if (std::string(seed.Target) != "fuzz_collection") {
            continue;
        }
        TStreamCollection collection;
        // The key is set for each row, as TSeed does not say which are enciphered. It must match
        // the key those rows are written with.
        collection.Key = "fuzz key";
        TMemoryStream file(seed.Make());
        if (seed.Loads) {
            EXPECT_NO_THROW(collection.ReadCollection(file)) << seed.Name;
        } else {
            EXPECT_THROW(collection.ReadCollection(file), ECorruptFile) << seed.Name;
        }
    }
}

}  // namespace
}  // namespace qm::container
