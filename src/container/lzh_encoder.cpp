/*
 * Compresses a whole in-memory stream in one call, writing a 4-byte little-endian length and then
 * the bit stream. Parsing turns the text into literals and matches that collect in a symbol
 * buffer; whenever that is full, it goes out as one block and starts over. Match lookups run one
 * position ahead of the parser and visit each position once, in increasing order.
 */
#include <cstdint>
#include <limits>
#include <memory>
#include <span>

#include "container/bit_writer.h"
#include "container/lzh_block_writer.h"
#include "container/lzh_codec.h"
#include "container/lzh_format.h"
#include "container/lzh_match_finder.h"
#include "container/lzh_symbol_buffer.h"
#include "container/stream_error.h"
#include "container/stream_io.h"

namespace qm::container {
namespace {

using namespace lzh;

class TLzhEncoder {
public:
    TLzhEncoder(std::span<const std::uint8_t> text, TMemoryStream& output)
        : text_(text), finder_(text), writer_(output) {}

    // Greedy parsing with one step of lookahead: a match is taken unless the
    // match at the next position is longer.
    void Encode() {
        // At the top of the loop `current` is the match at `position`, and the positions up to it
        // have been entered.
        std::size_t position = 0;
        TMatch current = EnterIfPresent(0);
        while (position < text_.size()) {
            const TMatch next = EnterIfPresent(position + 1);
            if (current.Length < kThreshold || next.Length > current.Length) {
                Emit([&] { buffer_.AddLiteral(text_[position]); });
                ++position;
                current = next;
                continue;
            }
            Emit([&] {
                buffer_.AddMatch(static_cast<unsigned>(current.Length),
                                 static_cast<unsigned>((current.Distance - 1) & kWindowMask));
            });
            const std::size_t end = position + current.Length;
            // The lookahead has already entered position + 1, so this resumes at position + 2 and
            // runs through `end`, whose match becomes `current`. From position 10 with length 5 it
            // enters 12 to 15, and parsing continues at 15.
            for (std::size_t skipped = position + 2; skipped <= end; ++skipped) {
                current = EnterIfPresent(skipped);
            }
            position = end;
        }
        // The last symbols are still buffered here and must go out before the writer finishes.
        WriteBlock(writer_, buffer_);
        writer_.Finish();
    }

private:
    TMatch EnterIfPresent(std::size_t position) {
        return position < text_.size() ? finder_.Enter(position) : TMatch{};
    }

    // A block is written only when another symbol is due, so only an empty
    // input ever produces a block of no symbols.
    template <typename TAdd>
    void Emit(TAdd add) {
        if (buffer_.Full()) {
            WriteBlock(writer_, buffer_);
            buffer_.Reset();
        }
        add();
    }

    std::span<const std::uint8_t> text_;
    TMatchFinder finder_;
    TSymbolBuffer buffer_;
    TBitWriter writer_;
};

}  // namespace

void CompressStream(TMemoryStream& input, TMemoryStream& output) {
    const auto text = input.Remaining();
    if (text.size() > std::numeric_limits<std::uint32_t>::max()) {
        throw EWriteError("Stream too large to compress");
    }
    WriteLittleEndian(output, static_cast<std::uint32_t>(text.size()));
    // On the heap, because the encoder contains the 16 KiB symbol buffer.
    auto encoder = std::make_unique<TLzhEncoder>(text, output);
    encoder->Encode();
    input.SetPosition(input.Size());
}

}  // namespace qm::container
