#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "container/bit_reader.h"
#include "container/lzh_format.h"

namespace qm::container::lzh {

// Decodes canonical Huffman codes with one lookup of the next `TableBits`
// bits; the rare longer codes are resolved from the per-length code ranges.
// The table's size is fixed by its type, so a lookup needs no more than the
// bits and the table.
template <unsigned TableBits>
class THuffmanDecoder {
public:
    explicit THuffmanDecoder(unsigned symbols) : symbols_(symbols) {}

    // Every decode yields symbol without consuming bits (the single-symbol
    // form of a table). Raises ECorruptFile when symbol is out of range.
    void SetSingle(std::uint32_t symbol);
    // Raises ECorruptFile unless the lengths fill the code space exactly.
    void Build(std::span<const std::uint8_t> lengths);

    unsigned Symbols() const { return symbols_; }

    std::uint32_t Decode(TBitReader& reader) const {
        const std::uint32_t bits = reader.Peek16();
        const TEntry entry = table_[bits >> (kMaxCodeLength - TableBits)];
        if (entry.Length == kLongCode) [[unlikely]] {
            const TEntry code = LongCode(bits);
            reader.Skip(code.Length);
            return code.Symbol;
        }
        reader.Skip(entry.Length);
        return entry.Symbol;
    }

private:
    // A code longer than the table, whose first bits the entry holds.
    static constexpr std::uint8_t kLongCode = 0xFF;

    struct TEntry {
        std::uint16_t Symbol = 0;
        // Bits the code takes: 0 in the single-symbol form.
        std::uint8_t Length = kLongCode;
    };

    // The code longer than the table at the start of `bits`.
    TEntry LongCode(std::uint32_t bits) const;

    unsigned symbols_;
    std::array<TEntry, std::size_t{1} << TableBits> table_{};
    // Codes of one length occupy a contiguous range of 16-bit left-aligned
    // values, ranges ordered by length.
    std::array<std::uint32_t, kMaxCodeLength + 2> rangeStart_{};
    std::array<std::uint32_t, kMaxCodeLength + 1> firstRank_{};
    std::vector<std::uint16_t> sortedSymbols_;
};

}  // namespace qm::container::lzh
