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
#include "container/stream_error.h"
#include "container/stream_io.h"

namespace qm::container {
namespace lzh {
namespace {

// The 2-bit zero count after the third code-length length cannot run past
// the table.
static_assert(kCodeLengthZeroSkipAfter + 3 <= kCodeLengthSymbols);

// Documents rarely compress better than this; table images full of empty
// fields come near 20. Room reserved is only taken from the system as it
// is written, so a generous bound costs nothing until the data backs it.
constexpr std::size_t kPlausibleRatio = 64;
// A complete stream ends with its own padding bits; this much more is
// tolerated from writers that pad differently.
constexpr std::size_t kTrailingSlackBits = 16;

[[noreturn]] void RaiseCorruptData() {
    throw ECorruptFile("Compressed file is corrupt");
}

}  // namespace

class TLzhDecoder {
public:
    TLzhDecoder(std::span<const std::uint8_t> input, std::uint32_t length)
        : reader_(input), inputSize_(input.size()), length_(length) {}

    std::uint32_t Length() const { return length_; }
    std::size_t Remaining() const { return length_ - delivered_; }
    std::size_t InputSize() const { return inputSize_; }

    // Hands the next `count` output bytes (no more than remain) to
    // `deliver` in runs, decoding a window whenever the last one is used up.
    template <typename TDeliver>
    void Read(std::size_t count, TDeliver deliver) {
        while (count > 0) {
            if (windowAt_ == windowEnd_)
                DecodeNextWindow();
            const std::size_t n = std::min(count, windowEnd_ - windowAt_);
            deliver(&window_[windowAt_], n);
            windowAt_ += n;
            delivered_ += n;
            count -= n;
        }
    }

private:
    void DecodeNextWindow() {
        const std::size_t piece = std::min<std::size_t>(kWindowSize, length_ - decoded_);
        DecodePiece(piece);
        // A stream that needs bits it does not have was cut short or states
        // a length its data does not hold; decoding on would invent output
        // up to that length.
        if (reader_.BitsConsumedPastEnd() > kTrailingSlackBits)
            RaiseCorruptData();
        decoded_ += piece;
        windowAt_ = 0;
        windowEnd_ = piece;
    }

    // Fills window_[0, count); a match may run on into the next piece. The
    // state is worked on in local copies, which the window's byte stores
    // cannot touch, so that it can stay in registers.
    void DecodePiece(std::size_t count) {
        TBitReader reader = reader_;
        std::uint32_t blockLeft = blockLeft_;
        std::size_t matchLeft = matchLeft_;
        std::size_t matchFrom = matchFrom_;
        std::uint8_t* const window = window_.data();
        std::size_t at = 0;
        while (at < count) {
            if (matchLeft == 0) {
                if (blockLeft == 0) {
                    reader_ = reader;
                    blockLeft = ReadBlockHeader();
                    reader = reader_;
                }
                --blockLeft;
                const std::uint32_t symbol = literals_.Decode(reader);
                if (symbol < kFirstMatchSymbol) {
                    window[at++] = static_cast<std::uint8_t>(symbol);
                    continue;
                }
                matchLeft = symbol - (kFirstMatchSymbol - kThreshold);
                matchFrom = (at - ReadDistanceValue(reader) - 1) & kWindowMask;
            }
            const std::size_t n = std::min(matchLeft, count - at);
            CopyMatch(window, at, matchFrom, n);
            at += n;
            matchLeft -= n;
            matchFrom = (matchFrom + n) & kWindowMask;
        }
        reader_ = reader;
        blockLeft_ = blockLeft;
        matchLeft_ = matchLeft;
        matchFrom_ = matchFrom;
    }

    // Copies `count` bytes of a match from ring position `from` to `at`.
    static void CopyMatch(std::uint8_t* window, std::size_t at, std::size_t from,
                          std::size_t count) {
        while (count > 0) {
            std::size_t n = count;
            if (from >= at) {
                // From the piece before, up to the ring's end: moving forward,
                // every byte is read before the copy overwrites it.
                n = std::min(n, kWindowSize - from);
                std::memmove(window + at, window + from, n);
            } else {
                RepeatBehind(window + at, at - from, n);
            }
            at += n;
            count -= n;
            from = (from + n) & kWindowMask;
        }
    }

    // Writes `count` bytes at `to` that go on from the `distance` bytes
    // before it: an overlapping copy repeats them. Each copy reads only bytes
    // already in place and doubles what the next one can take.
    static void RepeatBehind(std::uint8_t* to, std::size_t distance, std::size_t count) {
        const std::uint8_t* const from = to - distance;
        if (distance == 1) {
            std::memset(to, *from, count);
            return;
        }
        for (std::size_t done = 0; done < count;) {
            const std::size_t n = std::min(count - done, distance + done);
            std::memcpy(to + done, from, n);
            done += n;
        }
    }

    std::size_t ReadDistanceValue(TBitReader& reader) const {
        const std::uint32_t bits = distances_.Decode(reader);
        if (bits == 0) {
            return 0;
        }
        return (std::size_t{1} << (bits - 1)) + reader.Read(bits - 1);
    }

    // Reads the code tables of the next block; returns its symbol count.
    std::uint32_t ReadBlockHeader() {
        const std::uint32_t symbols = reader_.Read(kBlockSizeBits);
        // Only an empty input makes an empty block, and that needs no
        // symbols; reading on would loop forever on a tail of zero bits.
        if (symbols == 0) {
            RaiseCorruptData();
        }
        ReadSmallTable(codeLengths_, kCodeLengthCountBits, true);
        ReadLiteralTable();
        ReadSmallTable(distances_, kDistanceCountBits, false);
        return symbols;
    }

    // Code-length and distance tables: lengths of 3 bits, 7 and longer in
    // unary continuation.
    template <unsigned TableBits>
    void ReadSmallTable(THuffmanDecoder<TableBits>& table, unsigned countBits,
                        bool skipZerosAfterThird) {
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
    std::size_t inputSize_;
    std::uint32_t length_;
    // Output decoded, and handed out, so far.
    std::size_t decoded_ = 0;
    std::size_t delivered_ = 0;
    // The part of window_ decoded last and what of it is handed out.
    std::size_t windowAt_ = 0;
    std::size_t windowEnd_ = 0;
    THuffmanDecoder<8> codeLengths_{kCodeLengthSymbols};
    THuffmanDecoder<12> literals_{kLiteralLengthSymbols};
    THuffmanDecoder<8> distances_{kDistanceSymbols};
    std::uint32_t blockLeft_ = 0;
    std::size_t matchLeft_ = 0;
    std::size_t matchFrom_ = 0;
    // Zero-filled so that a distance reaching before the first byte reads
    // zeros rather than stale memory.
    std::array<std::uint8_t, kWindowSize> window_{};
};

}  // namespace lzh

namespace {

std::unique_ptr<lzh::TLzhDecoder> DecoderFor(TMemoryStream& input) {
    const auto length = ReadLittleEndian<std::uint32_t>(input);
    auto decoder = std::make_unique<lzh::TLzhDecoder>(input.Remaining(), length);
    input.SetPosition(input.Size());
    return decoder;
}

}  // namespace

TLzhExpander::TLzhExpander(TMemoryStream& input) : decoder_(DecoderFor(input)) {}

TLzhExpander::~TLzhExpander() = default;

std::uint32_t TLzhExpander::StatedLength() const {
    return decoder_->Length();
}

std::size_t TLzhExpander::Remaining() const {
    return decoder_->Remaining();
}

std::size_t TLzhExpander::PlausiblyRemaining() const {
    return std::min(Remaining(), lzh::kPlausibleRatio * decoder_->InputSize() + lzh::kWindowSize);
}

void TLzhExpander::ReadBuffer(void* buffer, std::size_t count) {
    if (count > Remaining())
        throw EReadError();
    auto* out = static_cast<std::uint8_t*>(buffer);
    decoder_->Read(count, [&out](const std::uint8_t* bytes, std::size_t n) {
        std::memcpy(out, bytes, n);
        out += n;
    });
}

void TLzhExpander::ReadInto(TMemoryStream& output, std::size_t count) {
    if (count > Remaining())
        throw EReadError();
    // Room up front, but never more than the compressed data plausibly
    // holds: a damaged length must not claim memory by itself.
    output.Reserve(output.Position() + std::min(count, PlausiblyRemaining()));
    decoder_->Read(count,
                   [&output](const std::uint8_t* bytes, std::size_t n) { output.Write(bytes, n); });
}

void ExpandStream(TMemoryStream& input, TMemoryStream& output) {
    TLzhExpander expander(input);
    expander.ReadInto(output, expander.Remaining());
}

}  // namespace qm::container
