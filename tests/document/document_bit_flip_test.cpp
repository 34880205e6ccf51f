/*
 * Flips a few random bits in a valid sample file and opens the result, once for a plain and once
 * for a compressed container. The sample is written to disk, reloaded as a stream collection and
 * rewritten to memory in the wanted form; the damaged copies then go through the normal file
 * reader.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "container/stream_collection.h"
#include "document/document_error.h"
#include "document/document_file.h"
#include "document_test_support.h"

namespace qm::document {
namespace {

std::vector<std::uint8_t> SampleFile(bool compressed) {
    testing::TempDirectory directory;
    const auto path = directory.File("sample.qmr");
    WriteDocumentContents(testing::SampleContents(), path);
    container::TStreamCollection collection;
    collection.LoadCollectionFile(path);
    // The bytes are rewritten from the loaded streams, so both variants hold the same document and
    // differ in how it is stored.
    collection.Compressed = compressed;
    container::TMemoryStream file;
    collection.WriteCollection(file);
    return {file.Bytes().begin(), file.Bytes().end()};
}

// Opening a damaged file either gives contents the checker accepts or is
// refused with the document's own error; nothing else may escape and
// nothing may crash.
void ExpectOpenHoldsUp(const std::vector<std::uint8_t>& bytes) {
    testing::TempDirectory directory;
    const auto path = directory.File("damaged.qmr");
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    try {
        const DocumentContents contents = ReadDocumentContents(path);
        EXPECT_TRUE(CheckDocumentFile(path).empty());
        // Damage that passes may turn up at most one article more than the sample has.
        EXPECT_LE(contents.Articles.size(), testing::SampleContents().Articles.size() + 1);
    } catch (const EDocumentDamaged&) {
    }
}

class BitFlips : public ::testing::TestWithParam<bool> {};

TEST_P(BitFlips, OpenEitherSucceedsSoundOrFailsClearly) {
    const std::vector<std::uint8_t> sound = SampleFile(GetParam());
    // Fixed seeds make a failing round repeatable.
    std::mt19937 random(GetParam() ? 7 : 11);
    std::uniform_int_distribution<std::size_t> byteAt(0, sound.size() - 1);
    std::uniform_int_distribution<int> bitOf(0, 7);
    std::uniform_int_distribution<int> flipCount(1, 4);
    for (int round = 0; round < 60; ++round) {
        std::vector<std::uint8_t> damaged = sound;
        // Two flips can hit the same bit and cancel out, leaving the sound file, which must simply
        // open.
        for (int flips = flipCount(random); flips > 0; --flips)
            damaged[byteAt(random)] ^= static_cast<std::uint8_t>(1u << bitOf(random));
        SCOPED_TRACE("round " + std::to_string(round));
        ExpectOpenHoldsUp(damaged);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, BitFlips, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Compressed" : "Plain"; });

}  // namespace
}  // namespace qm::document
