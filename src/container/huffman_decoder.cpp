/*
 * Turns a list of code lengths into the lookup table and per-length ranges that Decode uses, and
 * finds the codes too long for the table. Build or SetSingle must run before the first Decode,
 * since the search in LongCode relies on the ranges Build sets.
 */
#include "container/huffman_decoder.h"

#include <algorithm>

#include "container/corrupt_file.h"

namespace qm::container::lzh {
namespace {

[[noreturn]] void RaiseCorruptCode() {
    throw ECorruptFile("Compressed file is corrupt");
}

}  // namespace

template <unsigned TableBits>
void THuffmanDecoder<TableBits>::SetSingle(std::uint32_t symbol) {
    if (symbol >= symbols_) {
        RaiseCorruptCode();
    }
    table_.fill(TEntry{static_cast<std::uint16_t>(symbol), 0});
}

template <unsigned TableBits>
void THuffmanDecoder<TableBits>::Build(std::span<const std::uint8_t> lengths) {
    std::array<std::uint32_t, kMaxCodeLength + 1> counts{};
    for (const std::uint8_t length : lengths) {
        if (length > kMaxCodeLength) {
            RaiseCorruptCode();
        }
        ++counts[length];
    }
    // Lengths {1, 2, 2} give range starts 0 and 32768 for lengths 1 and 2, first ranks 0 and 1,
    // and a final start of 65536.
    std::uint32_t start = 0;
    std::uint32_t rank = 0;
    for (unsigned length = 1; length <= kMaxCodeLength; ++length) {
        rangeStart_[length] = start;
        firstRank_[length] = rank;
        start += counts[length] << (kMaxCodeLength - length);
        rank += counts[length];
    }
    // This end mark lies above any 16-bit value, so the search in LongCode stops.
    rangeStart_[kMaxCodeLength + 1] = start;
    if (start != (std::uint32_t{1} << kMaxCodeLength)) {
        RaiseCorruptCode();
    }

    sortedSymbols_.assign(rank, 0);
    std::array<std::uint32_t, kMaxCodeLength + 1> nextRank = firstRank_;
    for (std::size_t symbol = 0; symbol < lengths.size(); ++symbol) {
        if (lengths[symbol] != 0) {
            sortedSymbols_[nextRank[lengths[symbol]]++] = static_cast<std::uint16_t>(symbol);
        }
    }

    // The code space is full, so every entry not set here starts a longer
    // code.
    table_.fill(TEntry{});
    constexpr unsigned dropBits = kMaxCodeLength - TableBits;
    for (unsigned length = 1; length <= TableBits; ++length) {
        const std::uint32_t step = std::uint32_t{1} << (kMaxCodeLength - length);
        // A short code owns every entry that begins with its bits: with 8 table bits, a 3-bit code
        // fills 32.
        const std::uint32_t span = std::uint32_t{1} << (TableBits - length);
        for (std::uint32_t r = firstRank_[length]; r < firstRank_[length] + counts[length]; ++r) {
            const std::uint32_t first =
                (rangeStart_[length] + (r - firstRank_[length]) * step) >> dropBits;
            std::fill_n(table_.begin() + first, span,
                        TEntry{sortedSymbols_[r], static_cast<std::uint8_t>(length)});
        }
    }
}

template <unsigned TableBits>
auto THuffmanDecoder<TableBits>::LongCode(std::uint32_t bits) const -> TEntry {
    unsigned length = TableBits + 1;
    // A length without codes has an empty range and is passed over.
    while (bits >= rangeStart_[length + 1]) {
        ++length;
    }
    const std::uint32_t rank =
        firstRank_[length] + ((bits - rangeStart_[length]) >> (kMaxCodeLength - length));
    return {sortedSymbols_[rank], static_cast<std::uint8_t>(length)};
}

// The member definitions are visible only here, so another table size needs its own line.
template class THuffmanDecoder<8>;
template class THuffmanDecoder<12>;

}  // namespace qm::container::lzh
