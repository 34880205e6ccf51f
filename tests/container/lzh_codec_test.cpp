/*
 * Tests the compressor and the expander against each other, against fixed bytes and against
 * damaged input. Compressed data is a four-byte length, low byte first, and then blocks, each with
 * a symbol count, three code tables and the coded symbols. Fields packs values of given bit widths
 * behind a length, which lets a test hand the expander a block made field by field. EWriteError
 * means input that does not fit the stated length, EReadError a read beyond the stream or the
 * stated length, and ECorruptFile contents that cannot be decoded.
 */
#include "container/lzh_codec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "codec_test_data.h"
#include "container/bit_writer.h"
#include "container/corrupt_file.h"
#include "container/lzh_block_writer.h"
#include "container/stream_error.h"
#include "container/stream_io.h"

namespace qm::container {
namespace {

using testing::ArticleText;
using testing::Bytes;
using testing::Compress;
using testing::Contents;
using testing::DamagedAfterSevenWindows;
using testing::Expand;
using testing::Fields;
using testing::RandomBytes;
using testing::ZeroBitBlocks;

// The first four bytes are the stated length, 0. With no output due, the zeros behind it do no
// harm, whereas a block of no symbols is corrupt as soon as one byte is due.
TEST(LzhCodec, EmptyInputIsElevenZeroBytes) {
    const auto compressed = Compress({});
    EXPECT_EQ(compressed, std::vector<std::uint8_t>(11, 0));
    EXPECT_TRUE(Expand(compressed).empty());
}

// "aaaa" is a literal and an overlapping match of 3 at distance value 0. The
// literal/length code has two 1-bit codes; its lengths travel as two long zero
// runs and two lengths of 1, with a 2-bit zero count after the third length
// of the code-length code; the distance code is in single-symbol form.
TEST(LzhCodec, RunOfOneByteIsALiteralAndAnOverlappingMatch) {
    const std::vector<std::uint8_t> expected = {0x04, 0x00, 0x00, 0x00, 0x00, 0x02, 0x20,
                                                0x04, 0x30, 0x11, 0x36, 0x45, 0x40, 0x10};
    // Each direction is held to the fixed bytes on its own, so a change made alike in compressor
    // and expander still fails here, though a round trip would pass.
    EXPECT_EQ(Compress(Bytes("aaaa")), expected);
    EXPECT_EQ(Expand(expected), Bytes("aaaa"));
}

TEST(LzhCodec, LongRunCompressesToAFewBytes) {
    const std::vector<std::uint8_t> run(100000, 'x');
    const auto compressed = Compress(run);
    // A match covers at most 256 bytes, so the run needs about 391 of them, and 200 bytes leave
    // roughly four bits for each.
    EXPECT_LT(compressed.size(), 200u);
    EXPECT_EQ(Expand(compressed), run);
}

TEST(LzhCodec, WorksFromTheStreamPositionsAndAppends) {
    TMemoryStream input(Bytes("skipthe payload"));
    // Position 4 skips "skip" and leaves the 11 bytes of "the payload".
    input.SetPosition(4);
    TMemoryStream compressed(Bytes("XY"));
    compressed.SetPosition(2);
    CompressStream(input, compressed);
    EXPECT_EQ(input.Position(), input.Size());
    ASSERT_GT(compressed.Size(), 6u);
    EXPECT_EQ(compressed.Bytes()[0], 'X');
    EXPECT_EQ(compressed.Bytes()[2], 11) << "the length counts from the input's position";

    // Compressing left the position behind the written data; expanding starts wherever the stream
    // stands, so it has to go back to the length field.
    compressed.SetPosition(2);
    TMemoryStream output(Bytes(">"));
    output.SetPosition(1);
    ExpandStream(compressed, output);
    EXPECT_EQ(Contents(output), Bytes(">the payload"));
}

struct TRoundTripCase {
    const char* Name;
    std::function<std::vector<std::uint8_t>()> Make;
};

// Random text with a copy of earlier bytes placed so that the copy, and the
// match the compressor finds for it, crosses the first 8192-byte boundary.
std::vector<std::uint8_t> CopyAcrossPieceBoundary(std::size_t copyAt, std::size_t distance) {
    auto data = RandomBytes(copyAt, 7);
    for (std::size_t i = 0; i < 300; ++i) {
        data.push_back(data[copyAt - distance + i]);
    }
    const auto tail = RandomBytes(500, 8);
    data.insert(data.end(), tail.begin(), tail.end());
    return data;
}

std::vector<std::uint8_t> RepeatAtDistance(std::size_t distance) {
    auto data = RandomBytes(distance, 11);
    data.insert(data.end(), data.begin(), data.begin() + 400);
    return data;
}

struct TLevelCase {
    const char* Name;
    TCompressionLevel Level;
};

constexpr TLevelCase kLevels[] = {{"Fastest", TCompressionLevel::Fastest},
                                  {"Default", TCompressionLevel::Default},
                                  {"Strongest", TCompressionLevel::Strongest}};

class LzhRoundTrip : public ::testing::TestWithParam<std::tuple<TRoundTripCase, TLevelCase>> {};

TEST_P(LzhRoundTrip, ExpandRestoresTheInput) {
    const auto& [input, level] = GetParam();
    const auto data = input.Make();
    const auto compressed = Compress(data, level.Level);
    ASSERT_GE(compressed.size(), 4u);
    // The top byte is widened to unsigned first, because shifting a value of 128 or more by 24
    // would overflow an int.
    EXPECT_EQ(compressed[0] | (compressed[1] << 8) | (compressed[2] << 16) |
                  (std::uint32_t{compressed[3]} << 24),
              data.size());
    EXPECT_EQ(Expand(compressed), data);
}

// Each of the 15 inputs runs at each of the 3 levels, 45 tests in all. The last three repeats sit
// around the farthest distance a match can have, 8191: the first is just within reach, the other
// two are not.
INSTANTIATE_TEST_SUITE_P(
    Inputs, LzhRoundTrip,
    ::testing::Combine(
        ::testing::Values(
            TRoundTripCase{"OneByte", [] { return Bytes("Q"); }},
            TRoundTripCase{"TwoBytes", [] { return Bytes("QQ"); }},
            TRoundTripCase{"ShortText", [] { return Bytes("to be or not to be, that is it"); }},
            TRoundTripCase{"EveryByteValue",
                           [] {
                               std::vector<std::uint8_t> d;
                               for (int r = 0; r < 40; ++r) {
                                   for (int b = 0; b < 256; ++b) {
                                       // Round r steps through the values by r + 1. Round 0 yields
                                       // all 256 in order, round 1 only the even ones, twice over,
                                       // and round 31 repeats every 8 bytes, so the input mixes
                                       // flat and periodic stretches.
                                       d.push_back(static_cast<std::uint8_t>(b * (r + 1)));
                                   }
                               }
                               return d;
                           }},
            TRoundTripCase{"Random100K", [] { return RandomBytes(100000, 1); }},
            TRoundTripCase{"SmallAlphabet70K", [] { return RandomBytes(70000, 2, 3); }},
            TRoundTripCase{"Article200K", [] { return ArticleText(200000, 3); }},
            TRoundTripCase{"RunsAndText",
                           [] {
                               auto d = ArticleText(30000, 4);
                               d.insert(d.begin() + 10000, 20000, 0);
                               return d;
                           }},
            TRoundTripCase{"CopyEndingAtBoundary",
                           [] { return CopyAcrossPieceBoundary(7900, 5000); }},
            TRoundTripCase{"CopyStraddlingBoundary",
                           [] { return CopyAcrossPieceBoundary(8100, 6000); }},
            TRoundTripCase{"CopyStartingBeforeBoundary",
                           [] { return CopyAcrossPieceBoundary(8191, 8000); }},
            TRoundTripCase{"CopyStartingAtBoundary",
                           [] { return CopyAcrossPieceBoundary(8192, 3000); }},
            TRoundTripCase{"RepeatAtWindowEdge", [] { return RepeatAtDistance(8191); }},
            TRoundTripCase{"RepeatJustOutsideWindow", [] { return RepeatAtDistance(8192); }},
            TRoundTripCase{"RepeatFarOutsideWindow", [] { return RepeatAtDistance(9000); }}),
        ::testing::ValuesIn(kLevels)),
    [](const auto& info) {
        // The two names are joined into the test's name, so each pair must be unique and made of
        // letters and digits.
        return std::string(std::get<0>(info.param).Name) + std::get<1>(info.param).Name;
    });

// Long enough for the compressor's input buffer to slide several times,
// with runs, copies and text that straddle the slides.
std::vector<std::uint8_t> SlidingInput() {
    // The zeros go in at 262000 to 264999 and so lie across 262144; the copy starts at 524000 and
    // lies across 524288. Moving either offset can lose that.
    auto data = ArticleText(700000, 9);
    data.insert(data.begin() + 262000, 3000, 0);
    // The bytes go through a vector of their own, as inserting may move the elements being copied.
    const auto copy = std::vector<std::uint8_t>(data.begin() + 100, data.begin() + 9000);
    data.insert(data.begin() + 524000, copy.begin(), copy.end());
    return data;
}

// How the input is handed over must not change a single output byte.
TEST(LzhCompressor, PiecesGiveTheSameBytesAsOneWhole) {
    const auto data = SlidingInput();
    const auto whole = Compress(data);
    for (const std::size_t piece : {std::size_t{1}, std::size_t{255}, std::size_t{4096},
                                    std::size_t{262143}, std::size_t{300000}}) {
        SCOPED_TRACE(piece);
        TMemoryStream output;
        TLzhCompressor compressor(output, static_cast<std::uint32_t>(data.size()));
        for (std::size_t at = 0; at < data.size(); at += piece) {
            compressor.Write(std::span(data).subspan(at, std::min(piece, data.size() - at)));
        }
        // Finish has to come before the comparison, since the compressor may still hold input or
        // bits until then.
        compressor.Finish();
        EXPECT_TRUE(Contents(output) == whole);
    }
    EXPECT_EQ(Expand(whole), data);
}

TEST(LzhCompressor, InputOfAnotherLengthThanStatedIsAWriteError) {
    // The text is 12 bytes long. Too little input can be noticed only in Finish, when no more can
    // follow, but too much is refused by the Write that passes the stated length.
    const auto data = Bytes("twelve bytes");
    TMemoryStream output;
    TLzhCompressor shorter(output, 13);
    shorter.Write(data);
    EXPECT_THROW(shorter.Finish(), EWriteError);
    TLzhCompressor longer(output, 11);
    EXPECT_THROW(longer.Write(data), EWriteError);
}

TEST(LzhCodec, SingleSymbolTablesConsumeNoBits) {
    // block of 3, code-length and literal tables single-symbol 'x', no distances
    const auto compressed = Fields(3, {{16, 3}, {5, 0}, {5, 0}, {9, 0}, {9, 'x'}, {4, 0}, {4, 0}});
    EXPECT_EQ(Expand(compressed), Bytes("xxx"));
}

TEST(LzhCodec, OutputGrowsOnlyAsFarAsTheDataReaches) {
    // One block of 65535 'x' claims 4 GiB; the zero bits after it read as a
    // block of no symbols, which is corrupt.
    const auto compressed =
        Fields(0xFFFFFFFF, {{16, 65535}, {5, 0}, {5, 0}, {9, 0}, {9, 'x'}, {4, 0}, {4, 0}});
    TMemoryStream input(compressed);
    TMemoryStream output;
    EXPECT_THROW(ExpandStream(input, output), ECorruptFile);
    // The block gives 65535 = 7 * 8192 + 8191 bytes. The eighth window lacks one byte and runs
    // into the corrupt block, so seven windows, 57344 bytes, are certain to come out; the lower
    // bound leaves some room below that.
    EXPECT_LE(output.Size(), 65535u);
    EXPECT_GT(output.Size(), 50000u);
}

TEST(LzhExpander, DecodesOnlyAsFarAsItIsRead) {
    // Under a length of 4 GiB, what lies before the damage reads well.
    const auto compressed = DamagedAfterSevenWindows(0xFFFFFFFF);
    TMemoryStream input(compressed);
    TLzhExpander expander(input);
    EXPECT_EQ(expander.StatedLength(), 0xFFFFFFFFu);
    std::vector<std::uint8_t> first(8);
    expander.ReadBuffer(first.data(), first.size());
    EXPECT_EQ(first, std::vector<std::uint8_t>(8, 'x'));
    EXPECT_EQ(expander.Remaining(), 0xFFFFFFFFu - 8);
    // Output is decoded a window of 8192 bytes at a time; the eighth window
    // reaches into the damaged block.
    TMemoryStream output;
    // Eight bytes are already taken, so this reads exactly to the end of the seventh window. One
    // byte more makes the expander decode the eighth.
    expander.ReadInto(output, 7 * 8192 - 8);
    EXPECT_EQ(Contents(output), std::vector<std::uint8_t>(7 * 8192 - 8, 'x'));
    EXPECT_THROW(expander.ReadInto(output, 1), ECorruptFile);
}

TEST(LzhExpander, ReadPastTheStatedLengthIsAStreamReadErrorBeforeAnyDecoding) {
    const auto compressed = ZeroBitBlocks(0xFFFFFFFF, 1);
    TMemoryStream input(compressed);
    TLzhExpander expander(input);
    std::uint8_t byte = 0;
    expander.ReadBuffer(&byte, 1);
    TMemoryStream output;
    // After one byte 0xFFFFFFFE remain, so this asks for one too many. The request is checked as a
    // whole before decoding, which is why it raises EReadError and leaves both output and
    // Remaining as they were.
    EXPECT_THROW(expander.ReadInto(output, 0xFFFFFFFF), EReadError);
    EXPECT_EQ(output.Size(), 0u) << "nothing allocated or read for it";
    EXPECT_EQ(expander.Remaining(), 0xFFFFFFFFu - 1);
}

TEST(LzhCodec, MissingLengthIsAStreamReadError) {
    // Three bytes cannot hold the four-byte length, so the stream's own error comes through rather
    // than ECorruptFile.
    EXPECT_THROW(Expand({1, 0, 0}), EReadError);
}

struct TCorruptCase {
    const char* Name;
    std::vector<std::uint8_t> Compressed;
};

class LzhCorrupt : public ::testing::TestWithParam<TCorruptCase> {};

TEST_P(LzhCorrupt, RaisesCompressedFileIsCorrupt) {
    // Written as try and catch because the message is checked along with the type. An exception of
    // another type escapes and fails the test.
    try {
        Expand(GetParam().Compressed);
        FAIL() << "expanded without error";
    } catch (const ECorruptFile& e) {
        EXPECT_STREQ(e.what(), "Compressed file is corrupt");
    }
}

// Each case states a length of 1, so the expander must read a block. Fields follow the block's
// order: 16 bits of symbol count, then the code-length table with 5-bit counts, the literal table
// with 9-bit counts and the distance table with 4-bit counts. The alphabets hold 19, 510 and 14
// symbols, so counts of 20, 511 and 15 are one too many, and single symbols 19, 510 and 14 are the
// first out of range. Three code lengths of 1 overfill the space, as only two 1-bit codes exist.
INSTANTIATE_TEST_SUITE_P(
    Tables, LzhCorrupt,
    ::testing::Values(
        TCorruptCase{"EmptyBlockWhileOutputIsDue", Fields(1, {{16, 0}})},
        TCorruptCase{"LiteralLengthsLeaveCodeSpace",
                     Fields(1, {{16, 1}, {5, 0}, {5, 3}, {9, 1}, {4, 0}, {4, 0}})},
        TCorruptCase{"CodeLengthLengthsOverfill",
                     Fields(1, {{16, 1}, {5, 3}, {3, 1}, {3, 1}, {3, 1}, {2, 0}})},
        TCorruptCase{"AllLiteralLengthsZero", Fields(1, {{16, 1}, {5, 0}, {5, 0}, {9, 5}})},
        TCorruptCase{"CodeLengthCountBeyondAlphabet", Fields(1, {{16, 1}, {5, 20}})},
        TCorruptCase{"LiteralCountBeyondAlphabet", Fields(1, {{16, 1}, {5, 0}, {5, 3}, {9, 511}})},
        TCorruptCase{"DistanceCountBeyondAlphabet",
                     Fields(1, {{16, 1}, {5, 0}, {5, 0}, {9, 0}, {9, 65}, {4, 15}})},
        TCorruptCase{"CodeLengthLongerThan16Bits", Fields(1, {{16, 1}, {5, 1}, {16, 0xFFFF}})},
        TCorruptCase{"ZeroRunPastLiteralTable",
                     Fields(1, {{16, 1}, {5, 0}, {5, 2}, {9, 1}, {9, 511}})},
        TCorruptCase{"SingleLiteralOutOfRange",
                     Fields(1, {{16, 1}, {5, 0}, {5, 0}, {9, 0}, {9, 510}})},
        TCorruptCase{"SingleCodeLengthOutOfRange", Fields(1, {{16, 1}, {5, 0}, {5, 19}})},
        TCorruptCase{"SingleDistanceOutOfRange",
                     Fields(1, {{16, 1}, {5, 0}, {5, 0}, {9, 0}, {9, 300}, {4, 0}, {4, 14}})}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(LzhCodec, TruncatedDataIsCorrupt) {
    const auto data = ArticleText(60000, 5);
    const auto compressed = Compress(data);
    for (const double keep : {0.2, 0.5, 0.9, 0.999}) {
        auto cut = compressed;
        // The cut keeps the length field, so the expander still owes the full text and has to
        // notice that the data ran out.
        cut.resize(static_cast<std::size_t>(static_cast<double>(cut.size()) * keep));
        SCOPED_TRACE(cut.size());
        EXPECT_THROW(Expand(cut), ECorruptFile);
    }
}

// Zero bits past the end decode to output of their own; a stated length
// that the data cannot back must fail rather than invent gigabytes.
TEST(LzhCodec, StatedLengthBeyondTheDataIsCorrupt) {
    auto compressed = Compress(ArticleText(3000, 2));
    compressed[0] = compressed[1] = compressed[2] = compressed[3] = 0xFF;
    EXPECT_THROW(Expand(compressed), ECorruptFile);
}

// Fibonacci frequencies make a tree deeper than 16 levels, so the writer has
// to shorten the code and the reader has to resolve codes longer than its
// lookup table.
TEST(LzhCodec, BlockWithLengthLimitedCodesDecodes) {
    auto block = std::make_unique<lzh::TSymbolBuffer>();
    std::vector<std::uint8_t> expected;
    std::uint32_t previous = 1;
    std::uint32_t count = 1;
    for (std::uint8_t symbol = 0; symbol < 19; ++symbol) {
        for (std::uint32_t i = 0; i < count; ++i) {
            block->AddLiteral(symbol);
            expected.push_back(symbol);
        }
        // Steps the pair on: count takes the old previous, and previous becomes the sum. The
        // counts run 1, 1, 2, 3, 5 and so on, 10945 literals over 19 symbols, for which an
        // unlimited tree would be 18 levels deep.
        count = std::exchange(previous, previous + count);
    }
    TMemoryStream compressed;
    // WriteBlock writes no length, so it goes in first by hand. Calling it directly keeps all
    // symbols in one block with the intended frequencies. Finish must come before the stream is
    // read back, or the last bits could be missing.
    WriteLittleEndian(compressed, static_cast<std::uint32_t>(expected.size()));
    lzh::TBitWriter writer(compressed);
    lzh::WriteBlock(writer, *block);
    writer.Finish();
    compressed.SetPosition(0);
    TMemoryStream output;
    ExpandStream(compressed, output);
    EXPECT_EQ(Contents(output), expected);
}

}  // namespace
}  // namespace qm::container
