#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "container/bit_reader.h"
#include "container/lzh_format.h"

namespace qm::container::lzh {

// Decodes canonical Huffman codes with one table lookup on the next
// `tableBits` bits; the rare longer codes are resolved from the per-length
// code ranges.
class THuffmanDecoder {
public:
    THuffmanDecoder(unsigned symbols, unsigned tableBits);

    // Every decode yields symbol without consuming bits (the single-symbol
    // form of a table). Raises ECorruptFile when symbol is out of range.
    void SetSingle(std::uint32_t symbol);
    // Raises ECorruptFile unless the lengths fill the code space exactly.
    void Build(std::span<const std::uint8_t> lengths);

    unsigned Symbols() const { return symbols_; }

    std::uint32_t Decode(TBitReader& reader) const {
        if (single_) {
            return singleSymbol_;
        }
        const std::uint32_t bits = reader.Peek16();
        const TEntry entry = table_[bits >> (kMaxCodeLength - tableBits_)];
        if (entry.Length != 0) {
            reader.Skip(entry.Length);
            return entry.Symbol;
        }
        return DecodeLong(reader, bits);
    }

private:
    struct TEntry {
        std::uint16_t Symbol = 0;
        std::uint8_t Length = 0;  // 0: the code is longer than the table
    };

    std::uint32_t DecodeLong(TBitReader& reader, std::uint32_t bits) const;

    unsigned symbols_;
    unsigned tableBits_;
    bool single_ = true;
    std::uint32_t singleSymbol_ = 0;
    std::vector<TEntry> table_;
    // Codes of one length occupy a contiguous range of 16-bit left-aligned
    // values, ranges ordered by length.
    std::array<std::uint32_t, kMaxCodeLength + 2> rangeStart_{};
    std::array<std::uint32_t, kMaxCodeLength + 1> firstRank_{};
    std::vector<std::uint16_t> sortedSymbols_;
};

}  // namespace qm::container::lzh
