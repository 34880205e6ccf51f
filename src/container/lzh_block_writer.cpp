/*
 * Writes one block of the compressed bit stream from a buffer of symbols. The buffer's frequencies
 * give the Huffman tables, which go out ahead of the symbols because a reader needs them to decode
 * anything that follows. The literal table's lengths are themselves Huffman coded, so a table of
 * code lengths precedes it. A table with fewer than two used symbols has no codes and is replaced
 * by its one symbol.
 */
#include "container/lzh_block_writer.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "container/huffman_code.h"
#include "container/lzh_format.h"

namespace qm::container::lzh {
namespace {

struct TCodeTable {
    explicit TCodeTable(std::span<const std::uint32_t> frequencies)
        : Lengths(BuildCodeLengths(frequencies)), Codes(CanonicalCodes(Lengths)) {}

    // False for a table of fewer than two symbols, sent in single-symbol form.
    bool HasCodes() const {
        return std::any_of(Lengths.begin(), Lengths.end(), [](std::uint8_t l) { return l != 0; });
    }
    void Put(TBitWriter& writer, unsigned symbol) const {
        writer.Write(Lengths[symbol], Codes[symbol]);
    }

    // Must stay declared before Codes, which is computed from it during construction.
    std::vector<std::uint8_t> Lengths;
    std::vector<std::uint16_t> Codes;
};

unsigned OnlySymbol(std::span<const std::uint32_t> frequencies) {
    // A block without matches uses no distance at all; symbol 0 then stands in.
    const auto used = std::find_if(frequencies.begin(), frequencies.end(),
                                   [](std::uint32_t f) { return f != 0; });
    return used == frequencies.end() ? 0 : static_cast<unsigned>(used - frequencies.begin());
}

void WriteSingle(TBitWriter& writer, unsigned countBits, unsigned symbol) {
    // A count of 0 marks the single-symbol form. It cannot be confused with a real table, whose
    // trimmed list has at least two entries.
    writer.Write(countBits, 0);
    writer.Write(countBits, symbol);
}

// Lengths up to the last non-zero one.
std::span<const std::uint8_t> Trimmed(std::span<const std::uint8_t> lengths) {
    std::size_t count = lengths.size();
    while (count > 0 && lengths[count - 1] == 0) {
        --count;
    }
    return lengths.first(count);
}

// The lengths of the code-length and distance tables: 3 bits up to 6, longer
// ones as unary 1 bits closed by a 0.
void WriteSmallLengths(TBitWriter& writer, std::span<const std::uint8_t> all, unsigned countBits,
                       bool skipZerosAfterThird) {
    const auto lengths = Trimmed(all);
    writer.Write(countBits, static_cast<std::uint32_t>(lengths.size()));
    std::size_t i = 0;
    while (i < lengths.size()) {
        const unsigned length = lengths[i++];
        if (length <= kLongestPlainLength) {
            writer.Write(3, length);
        } else {
            // Length 7 is written as 1110 and length 8 as 11110: three 1 bits already mean 7, and
            // each further one adds 1.
            writer.Write(length - 3, (std::uint32_t{1} << (length - 3)) - 2);
        }
        if (skipZerosAfterThird && i == kCodeLengthZeroSkipAfter) {
            // Scans the untrimmed lengths, so zeros beyond the written count are included. The
            // number skipped has to fit the 2-bit field.
            while (i < kCodeLengthZeroSkipLimit && i < all.size() && all[i] == 0) {
                ++i;
            }
            writer.Write(2, static_cast<std::uint32_t>(i - kCodeLengthZeroSkipAfter));
        }
    }
}

// Symbol 0 is one zero length, 1 a short run and 2 a long run, with Extra holding the run's excess
// over its base. A length n is symbol n + 2.
struct TLengthToken {
    unsigned Symbol;
    unsigned ExtraBits;
    std::uint32_t Extra;
};

// The literal/length code lengths as code-length symbols, zero runs folded.
std::vector<TLengthToken> LengthTokens(std::span<const std::uint8_t> lengths) {
    std::vector<TLengthToken> tokens;
    std::size_t i = 0;
    while (i < lengths.size()) {
        if (lengths[i] != 0) {
            tokens.push_back({lengths[i++] + 2u, 0, 0});
            continue;
        }
        std::size_t run = 0;
        while (i < lengths.size() && lengths[i] == 0) {
            ++i;
            ++run;
        }
        const auto runValue = static_cast<std::uint32_t>(run);
        if (run <= 2) {
            tokens.insert(tokens.end(), run, TLengthToken{0, 0, 0});
        } else if (run < kShortZeroRunBase + 16) {
            tokens.push_back({1, kShortZeroRunBits, runValue - kShortZeroRunBase});
        } else if (run < kLongZeroRunBase) {
            // This run is too long for the short form and too short for the long one, so one zero
            // is split off. A run of kShortZeroRunBase + 16 leaves an extra value of 15, the
            // largest the short form uses.
            tokens.push_back({0, 0, 0});
            tokens.push_back({1, kShortZeroRunBits, runValue - 1 - kShortZeroRunBase});
        } else {
            tokens.push_back({2, kLiteralLengthCountBits, runValue - kLongZeroRunBase});
        }
    }
    return tokens;
}

void WriteLiteralTable(TBitWriter& writer, const TCodeTable& literals) {
    const auto lengths = Trimmed(literals.Lengths);
    const auto tokens = LengthTokens(lengths);
    std::vector<std::uint32_t> frequencies(kCodeLengthSymbols, 0);
    for (const auto& token : tokens) {
        ++frequencies[token.Symbol];
    }
    const TCodeTable codeLengths(frequencies);
    if (codeLengths.HasCodes()) {
        WriteSmallLengths(writer, codeLengths.Lengths, kCodeLengthCountBits, true);
    } else {
        // If 256 literals all have length 8, each token is symbol 10. That symbol is sent once
        // here, and the Put calls below then pass a width of 0.
        WriteSingle(writer, kCodeLengthCountBits, OnlySymbol(frequencies));
    }
    // Counts lengths, not tokens, since one token can cover a whole run.
    writer.Write(kLiteralLengthCountBits, static_cast<std::uint32_t>(lengths.size()));
    for (const auto& token : tokens) {
        codeLengths.Put(writer, token.Symbol);
        writer.Write(token.ExtraBits, token.Extra);
    }
}

}  // namespace

void WriteBlock(TBitWriter& writer, const TSymbolBuffer& block) {
    writer.Write(kBlockSizeBits, block.Count());

    const TCodeTable literals(block.LiteralFrequencies());
    if (literals.HasCodes()) {
        WriteLiteralTable(writer, literals);
    } else {
        // The code-length table keeps its place in the stream even though no lengths follow it.
        WriteSingle(writer, kCodeLengthCountBits, 0);
        WriteSingle(writer, kLiteralLengthCountBits, OnlySymbol(block.LiteralFrequencies()));
    }

    const TCodeTable distances(block.DistanceFrequencies());
    if (distances.HasCodes()) {
        WriteSmallLengths(writer, distances.Lengths, kDistanceCountBits, false);
    } else {
        WriteSingle(writer, kDistanceCountBits, OnlySymbol(block.DistanceFrequencies()));
    }

    block.ForEach([&](unsigned symbol, unsigned distanceValue) {
        literals.Put(writer, symbol);
        if (symbol < kFirstMatchSymbol) {
            return;
        }
        const unsigned bits = DistanceSymbol(distanceValue);
        distances.Put(writer, bits);
        if (bits > 1) {
            // The symbol tells how many low bits follow: if value 13, binary 1101, has symbol 4,
            // the 3 bits 101 are written. Symbols 0 and 1 need no extra bits.
            writer.Write(bits - 1, distanceValue & ((1u << (bits - 1)) - 1));
        }
    });
}

}  // namespace qm::container::lzh
