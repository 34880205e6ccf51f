#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>

#include "container/bit_reader.h"
#include "container/corrupt_file.h"
#include "container/huffman_decoder.h"
#include "container/lzh_codec.h"
#include "container/lzh_format.h"
#include "container/stream_io.h"

namespace qm::container {
namespace {

using namespace lzh;

// The 2-bit zero count after the third code-length length cannot run past
// the table.
static_assert(kCodeLengthZeroSkipAfter + 3 <= kCodeLengthSymbols);

// Documents rarely compress better than this.
constexpr std::size_t kPlausibleRatio = 16;
// A complete stream ends with its own padding bits; this much more is
// tolerated from writers that pad differently.
constexpr std::size_t kTrailingSlackBits = 16;

[[noreturn]] void RaiseCorruptData() {
    throw ECorruptFile("Compressed file is corrupt");
}

class TLzhDecoder {
public:
    explicit TLzhDecoder(std::span<const std::uint8_t> input) : reader_(input) {}

    // Output is produced a window at a time and appended, so a stated length
    // the data cannot back costs memory only as far as the data reaches.
    void Expand(std::uint32_t length, TMemoryStream& output) {
        std::uint32_t produced = 0;
        while (produced < length) {
            const auto piece =
                static_cast<std::uint32_t>(std::min<std::size_t>(kWindowSize, length - produced));
            DecodePiece(piece);
            // A stream that needs bits it does not have was cut short or
            // states a length its data does not hold; decoding on would
            // invent output up to that length.
            if (reader_.BitsConsumedPastEnd() > kTrailingSlackBits)
                RaiseCorruptData();
            output.Write(window_.data(), piece);
            produced += piece;
        }
    }

private:
    // Fills window_[0, count); a match may run on into the next piece.
    void DecodePiece(std::size_t count) {
        std::size_t at = 0;
        while (at < count) {
            if (matchLeft_ == 0) {
                const std::uint32_t symbol = NextSymbol();
                if (symbol < kFirstMatchSymbol) {
                    window_[at++] = static_cast<std::uint8_t>(symbol);
                    continue;
                }
                matchLeft_ = symbol - (kFirstMatchSymbol - kThreshold);
                matchFrom_ = (at - ReadDistanceValue() - 1) & kWindowMask;
            }
            at = CopyMatch(at, count);
        }
    }

    // Copies as much of the pending match as fits before `count`; returns the
    // new output position. Overlapping copies repeat bytes, so only a source
    // clear of the destination may be moved as a block.
    std::size_t CopyMatch(std::size_t at, std::size_t count) {
        const std::size_t n = std::min(matchLeft_, count - at);
        matchLeft_ -= n;
        if (matchFrom_ + n <= kWindowSize && (matchFrom_ + n <= at || at + n <= matchFrom_)) {
            std::memcpy(&window_[at], &window_[matchFrom_], n);
            matchFrom_ = (matchFrom_ + n) & kWindowMask;
            return at + n;
        }
        for (const std::size_t end = at + n; at < end; ++at) {
            window_[at] = window_[matchFrom_];
            matchFrom_ = (matchFrom_ + 1) & kWindowMask;
        }
        return at;
    }

    std::uint32_t NextSymbol() {
        if (blockLeft_ == 0) {
            ReadBlockHeader();
        }
        --blockLeft_;
        return literals_.Decode(reader_);
    }

    std::size_t ReadDistanceValue() {
        const std::uint32_t bits = distances_.Decode(reader_);
        if (bits == 0) {
            return 0;
        }
        return (std::size_t{1} << (bits - 1)) + reader_.Read(bits - 1);
    }

    void ReadBlockHeader() {
        blockLeft_ = reader_.Read(kBlockSizeBits);
        // Only an empty input makes an empty block, and that needs no
        // symbols; reading on would loop forever on a tail of zero bits.
        if (blockLeft_ == 0) {
            RaiseCorruptData();
        }
        ReadSmallTable(codeLengths_, kCodeLengthCountBits, true);
        ReadLiteralTable();
        ReadSmallTable(distances_, kDistanceCountBits, false);
    }

    // Code-length and distance tables: lengths of 3 bits, 7 and longer in
    // unary continuation.
    void ReadSmallTable(THuffmanDecoder& table, unsigned countBits, bool skipZerosAfterThird) {
        const std::uint32_t count = reader_.Read(countBits);
        if (count == 0) {
            table.SetSingle(reader_.Read(countBits));
            return;
        }
        std::array<std::uint8_t, kCodeLengthSymbols> lengths{};
        const std::size_t symbols = table.Symbols();
        if (count > symbols) {
            RaiseCorruptData();
        }
        std::size_t i = 0;
        while (i < count) {
            lengths[i++] = ReadSmallLength();
            if (skipZerosAfterThird && i == kCodeLengthZeroSkipAfter) {
                i += reader_.Read(2);
            }
        }
        table.Build(std::span<const std::uint8_t>(lengths).first(symbols));
    }

    std::uint8_t ReadSmallLength() {
        const std::uint32_t bits = reader_.Peek16();
        unsigned length = bits >> 13;
        if (length == 7) {
            for (std::uint32_t mask = 1u << 12; bits & mask; mask >>= 1) {
                if (++length > kMaxCodeLength) {
                    RaiseCorruptData();
                }
            }
        }
        reader_.Skip(length < 7 ? 3 : length - 3);
        return static_cast<std::uint8_t>(length);
    }

    void ReadLiteralTable() {
        const std::uint32_t count = reader_.Read(kLiteralLengthCountBits);
        if (count == 0) {
            literals_.SetSingle(reader_.Read(kLiteralLengthCountBits));
            return;
        }
        if (count > kLiteralLengthSymbols) {
            RaiseCorruptData();
        }
        std::array<std::uint8_t, kLiteralLengthSymbols> lengths{};
        std::size_t i = 0;
        while (i < count) {
            const std::uint32_t symbol = codeLengths_.Decode(reader_);
            if (symbol >= 3) {
                lengths[i++] = static_cast<std::uint8_t>(symbol - 2);
                continue;
            }
            std::size_t run = 1;
            if (symbol == 1) {
                run = reader_.Read(kShortZeroRunBits) + kShortZeroRunBase;
            } else if (symbol == 2) {
                run = reader_.Read(kLiteralLengthCountBits) + kLongZeroRunBase;
            }
            i += run;
            if (i > kLiteralLengthSymbols) {
                RaiseCorruptData();
            }
        }
        literals_.Build(lengths);
    }

    TBitReader reader_;
    THuffmanDecoder codeLengths_{kCodeLengthSymbols, 8};
    THuffmanDecoder literals_{kLiteralLengthSymbols, 12};
    THuffmanDecoder distances_{kDistanceSymbols, 8};
    std::uint32_t blockLeft_ = 0;
    std::size_t matchLeft_ = 0;
    std::size_t matchFrom_ = 0;
    // Zero-filled so that a distance reaching before the first byte reads
    // zeros rather than stale memory.
    std::array<std::uint8_t, kWindowSize> window_{};
};

}  // namespace

void ExpandStream(TMemoryStream& input, TMemoryStream& output) {
    const auto length = ReadLittleEndian<std::uint32_t>(input);
    const auto compressed = input.Remaining();
    // Room for the output up front, but never more than the compressed data
    // plausibly holds: a damaged length must not claim memory by itself.
    output.Reserve(
        output.Position() +
        std::min<std::size_t>(length, kPlausibleRatio * compressed.size() + kWindowSize));
    auto decoder = std::make_unique<TLzhDecoder>(compressed);
    input.SetPosition(input.Size());
    decoder->Expand(length, output);
}

}  // namespace qm::container
