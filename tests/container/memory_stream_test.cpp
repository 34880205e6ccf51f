/*
 * Exercises an in-memory byte stream whose single position is shared by reads, writes, seeks and
 * copies. Each test builds its own stream, moves the position, acts, then compares the bytes and
 * often the position. The refused calls matter as much as the working ones: a read, seek or copy
 * that throws must leave positions and contents as they were.
 */
#include "container/memory_stream.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "container/stream_error.h"
#include "container/stream_io.h"

namespace qm::container {
namespace {

std::vector<std::uint8_t> Contents(const TMemoryStream& stream) {
    return {stream.Bytes().begin(), stream.Bytes().end()};
}

TEST(MemoryStream, WritePastTheEndFillsTheGapWithZeros) {
    TMemoryStream stream;
    // The stream is still empty here, so a position may lie past the end; the gap is filled only
    // when something is written.
    stream.SetPosition(3);
    stream.Write(std::array<std::uint8_t, 2>{7, 8});
    EXPECT_EQ(Contents(stream), (std::vector<std::uint8_t>{0, 0, 0, 7, 8}));
    EXPECT_EQ(stream.Position(), 5u);
}

TEST(MemoryStream, WriteInsideOverwritesAndOnlyGrowsAsNeeded) {
    TMemoryStream stream(std::vector<std::uint8_t>{1, 2, 3, 4});
    stream.SetPosition(2);
    stream.Write(std::array<std::uint8_t, 3>{9, 9, 9});
    EXPECT_EQ(Contents(stream), (std::vector<std::uint8_t>{1, 2, 9, 9, 9}));
}

TEST(MemoryStream, ReadStopsAtTheEndAndReadBufferRefusesShortReads) {
    TMemoryStream stream(std::vector<std::uint8_t>{1, 2, 3});
    std::array<std::uint8_t, 4> buffer{};
    stream.SetPosition(1);
    EXPECT_EQ(stream.Read(buffer.data(), buffer.size()), 2u);
    EXPECT_EQ(buffer[0], 2);
    EXPECT_EQ(buffer[1], 3);
    // At the end, Read reports 0 bytes instead of throwing; only ReadBuffer insists on the full
    // count.
    EXPECT_EQ(stream.Read(buffer.data(), 1), 0u);

    stream.SetPosition(1);
    EXPECT_THROW(stream.ReadBuffer(buffer.data(), 3), EReadError);
    EXPECT_EQ(stream.Position(), 1u) << "a refused read consumes nothing";
}

TEST(MemoryStream, SeekFromEachOriginAndRefusesToGoBeforeTheStart) {
    TMemoryStream stream(std::vector<std::uint8_t>(10, 0));
    EXPECT_EQ(stream.Seek(4, TSeekOrigin::Beginning), 4u);
    EXPECT_EQ(stream.Seek(-1, TSeekOrigin::Current), 3u);
    EXPECT_EQ(stream.Seek(-2, TSeekOrigin::End), 8u);
    // Going past the end is allowed, 10 + 5 = 15, but 10 - 11 = -1 below is refused and the
    // position stays 15.
    EXPECT_EQ(stream.Seek(5, TSeekOrigin::End), 15u);
    EXPECT_THROW(stream.Seek(-11, TSeekOrigin::End), EStreamError);
    EXPECT_EQ(stream.Position(), 15u);
}

TEST(MemoryStream, SetSizeClampsThePosition) {
    TMemoryStream stream(std::vector<std::uint8_t>{1, 2, 3, 4});
    stream.SetPosition(4);
    stream.SetSize(2);
    EXPECT_EQ(stream.Position(), 2u);
    // Growing again must give a zero, not the 3 that stood there before the cut.
    stream.SetSize(3);
    EXPECT_EQ(Contents(stream), (std::vector<std::uint8_t>{1, 2, 0}));
}

TEST(MemoryStream, CopyFromTakesExactlyTheCountOrNothing) {
    TMemoryStream source(std::vector<std::uint8_t>{1, 2, 3, 4, 5});
    TMemoryStream target;
    source.SetPosition(1);
    target.CopyFrom(source, 3);
    EXPECT_EQ(Contents(target), (std::vector<std::uint8_t>{2, 3, 4}));
    EXPECT_EQ(source.Position(), 4u);
    // After the first copy one byte of five is left, so asking for two fails before either stream
    // changes.
    EXPECT_THROW(target.CopyFrom(source, 2), EReadError);
    EXPECT_EQ(target.Size(), 3u);
    EXPECT_EQ(source.Position(), 4u);
}

TEST(MemoryStream, LittleEndianIntegersRoundTrip) {
    TMemoryStream stream;
    WriteLittleEndian<std::uint16_t>(stream, 0xBEEF);
    // -2 is 0xFFFFFFFE, hence the bytes FE FF FF FF.
    WriteLittleEndian<std::int32_t>(stream, -2);
    WriteLittleEndian<std::uint32_t>(stream, 0x01020304);
    EXPECT_EQ(Contents(stream), (std::vector<std::uint8_t>{0xEF, 0xBE, 0xFE, 0xFF, 0xFF, 0xFF, 0x04,
                                                           0x03, 0x02, 0x01}));
    stream.SetPosition(0);
    EXPECT_EQ(ReadLittleEndian<std::uint16_t>(stream), 0xBEEF);
    EXPECT_EQ(ReadLittleEndian<std::int32_t>(stream), -2);
    EXPECT_EQ(ReadLittleEndian<std::uint32_t>(stream), 0x01020304u);
    EXPECT_THROW(ReadLittleEndian<std::uint16_t>(stream), EReadError);
}

}  // namespace
}  // namespace qm::container
