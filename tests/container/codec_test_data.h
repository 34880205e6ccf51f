#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <random>
#include <string_view>
#include <vector>

#include "container/bit_writer.h"
#include "container/lzh_block_writer.h"
#include "container/lzh_codec.h"
#include "container/lzh_symbol_buffer.h"
#include "container/memory_stream.h"
#include "container/stream_io.h"

namespace qm::container::testing {

inline std::vector<std::uint8_t> Bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

inline std::vector<std::uint8_t> Contents(const TMemoryStream& stream) {
    return {stream.Bytes().begin(), stream.Bytes().end()};
}

inline std::vector<std::uint8_t> RandomBytes(std::size_t size, std::uint32_t seed,
                                             unsigned alphabet = 256) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<unsigned> pick(0, alphabet - 1);
    std::vector<std::uint8_t> bytes(size);
    for (auto& byte : bytes) {
        byte = static_cast<std::uint8_t>(pick(random));
    }
    return bytes;
}

// Words and markup shaped like a rich-text article body.
inline std::vector<std::uint8_t> ArticleText(std::size_t size, std::uint32_t seed) {
    static constexpr std::string_view kWords[] = {
        "the ",   "archive ", "of ",    "article ", "\\par ", "{\\b ",   "} ",    "source ",
        "topic ", "and ",     "notes ", "\\tab ",   "with ",  "index ",  "page ", "1998 ",
        "river ", "report ",  "map ",   "\\i0 ",    "on ",    "letter ", "town ", "years "};
    std::mt19937 random(seed);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(kWords) - 1);
    std::vector<std::uint8_t> text;
    while (text.size() < size) {
        const auto word = kWords[pick(random)];
        text.insert(text.end(), word.begin(), word.end());
    }
    text.resize(size);
    return text;
}

struct TField {
    unsigned Bits;
    std::uint32_t Value;
};

// A compressed stream of the given length written field by field.
inline std::vector<std::uint8_t> Fields(std::uint32_t length,
                                        std::initializer_list<TField> fields) {
    TMemoryStream output;
    WriteLittleEndian(output, length);
    lzh::TBitWriter writer(output);
    for (const auto& field : fields) {
        writer.Write(field.Bits, field.Value);
    }
    writer.Finish();
    return Contents(output);
}

// A block that copies the byte before 65535 times 256 bytes at a time in no
// bits at all, with single-symbol tables: 16 MiB from 7 bytes.
inline constexpr std::uint32_t kZeroBitBlockBytes = 65535u * 256u;

inline void WriteZeroBitBlock(lzh::TBitWriter& writer) {
    for (const TField& field : {TField{16, 65535}, TField{5, 0}, TField{5, 0}, TField{9, 0},
                                TField{9, 509}, TField{4, 0}, TField{4, 0}})
        writer.Write(field.Bits, field.Value);
}

// Zero-bit blocks after nothing: 16 MiB of zeros each.
inline std::vector<std::uint8_t> ZeroBitBlocks(std::uint32_t length, int blocks) {
    TMemoryStream output;
    WriteLittleEndian(output, length);
    lzh::TBitWriter writer(output);
    for (int block = 0; block < blocks; ++block)
        WriteZeroBitBlock(writer);
    writer.Finish();
    return Contents(output);
}

// A compressed stream stating `length` bytes: `prefix` as literals, then
// zeros to the length from zero-bit blocks, a few bytes however long.
inline std::vector<std::uint8_t> ZeroFilledAfter(const std::vector<std::uint8_t>& prefix,
                                                 std::uint32_t length) {
    TMemoryStream output;
    WriteLittleEndian(output, length);
    lzh::TBitWriter writer(output);
    lzh::TSymbolBuffer literals;
    for (const std::uint8_t byte : prefix) {
        if (literals.Full()) {
            lzh::WriteBlock(writer, literals);
            literals.Reset();
        }
        literals.AddLiteral(byte);
    }
    // The zero-bit blocks repeat the byte before them.
    literals.AddLiteral(0);
    lzh::WriteBlock(writer, literals);
    for (std::uint64_t filled = prefix.size() + 1; filled < length; filled += kZeroBitBlockBytes)
        WriteZeroBitBlock(writer);
    writer.Finish();
    return Contents(output);
}

// A block of 65535 'x' in no bits, then a block whose literal code leaves
// code space free: seven windows of 8192 bytes decode, the eighth fails.
inline std::vector<std::uint8_t> DamagedAfterSevenWindows(std::uint32_t length) {
    return Fields(length, {{16, 65535},
                           {5, 0},
                           {5, 0},
                           {9, 0},
                           {9, 'x'},
                           {4, 0},
                           {4, 0},
                           {16, 1},
                           {5, 0},
                           {5, 3},
                           {9, 1}});
}

inline std::vector<std::uint8_t> Compress(const std::vector<std::uint8_t>& data,
                                          TCompressionLevel level = TCompressionLevel::Default) {
    TMemoryStream input(data);
    TMemoryStream output;
    CompressStream(input, output, level);
    return Contents(output);
}

inline std::vector<std::uint8_t> Expand(const std::vector<std::uint8_t>& compressed) {
    TMemoryStream input(compressed);
    TMemoryStream output;
    ExpandStream(input, output);
    return Contents(output);
}

}  // namespace qm::container::testing
