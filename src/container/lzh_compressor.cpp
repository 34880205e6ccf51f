#include "container/lzh_compressor.h"

#include <algorithm>
#include <limits>

#include "container/bit_writer.h"
#include "container/lzh_block_writer.h"
#include "container/lzh_codec.h"
#include "container/lzh_format.h"
#include "container/lzh_input_window.h"
#include "container/lzh_match_finder.h"
#include "container/lzh_symbol_buffer.h"
#include "container/stream_error.h"
#include "container/stream_io.h"

namespace qm::container {
namespace {

using namespace lzh;

struct TLevelSettings {
    TMatchEffort Effort;
    // A match this long is taken without looking for a longer one at the
    // next position.
    unsigned LazyLength;
};

TLevelSettings SettingsOf(TCompressionLevel level) {
    switch (level) {
        case TCompressionLevel::Fastest:
            return {{8, 32, 8}, 8};
        case TCompressionLevel::Default:
            return {{32, 128, 16}, 32};
        case TCompressionLevel::Strongest:
            break;
    }
    return {{kWindowSize, kMaxMatch, kMaxMatch}, kMaxMatch};
}

// Input the parser may need beyond its position: a longest match at the
// position and another one at the next.
constexpr std::uint32_t kLookahead = 2 * kMaxMatch + 1;
constexpr std::size_t kInputBufferSize = 256 * 1024;
constexpr std::uint32_t kMaxDistance = kWindowSize - 1;

}  // namespace

class TLzhCompressor::TEncoder {
public:
    TEncoder(TMemoryStream& output, std::uint32_t length, TCompressionLevel level)
        : length_(length),
          settings_(SettingsOf(level)),
          input_(kInputBufferSize),
          finder_(settings_.Effort),
          writer_(output) {
        WriteLittleEndian(output, length);
    }

    void Write(std::span<const std::uint8_t> bytes) {
        if (bytes.size() > length_ - received_) {
            throw EWriteError("Stream write error");
        }
        received_ += static_cast<std::uint32_t>(bytes.size());
        while (!bytes.empty()) {
            bytes = bytes.subspan(input_.Fill(bytes));
            if (input_.Full()) {
                Parse(input_.End() - kLookahead);
                input_.DropBefore(position_ - std::min(position_, kMaxDistance));
            }
        }
    }

    void Finish() {
        if (received_ != length_) {
            throw EWriteError("Stream write error");
        }
        Parse(length_);
        WriteBlock(writer_, buffer_);
        writer_.Finish();
    }

private:
    // Greedy parsing with one step of lookahead: a match is taken unless the
    // next position has a longer one. Stops at the first position at or
    // after `limit`, with the match found there kept for the next call.
    void Parse(std::uint32_t limit) {
        if (!started_) {
            started_ = true;
            current_ = Enter(0, 0);
        }
        while (position_ < limit) {
            const std::uint32_t position = position_;
            TMatch next;
            if (current_.Length < settings_.LazyLength) {
                next = Enter(position + 1, current_.Length);
            } else {
                InsertIfRoom(position + 1);
            }
            if (current_.Length < kThreshold || next.Length > current_.Length) {
                Emit([&] { buffer_.AddLiteral(*input_.At(position)); });
                position_ = position + 1;
                current_ = next;
                continue;
            }
            Emit([&] {
                buffer_.AddMatch(static_cast<unsigned>(current_.Length),
                                 static_cast<unsigned>((current_.Distance - 1) & kWindowMask));
            });
            const auto end = static_cast<std::uint32_t>(position + current_.Length);
            for (std::uint32_t skipped = position + 2; skipped < end; ++skipped) {
                InsertIfRoom(skipped);
            }
            position_ = end;
            current_ = Enter(end, 0);
        }
    }

    std::size_t Available(std::uint32_t position) const {
        return std::min<std::size_t>(kMaxMatch, input_.End() - position);
    }

    // The match at `position` if longer than `toBeat`, entering the position.
    TMatch Enter(std::uint32_t position, std::size_t toBeat) {
        if (position >= input_.End() || Available(position) < kThreshold) {
            return {};
        }
        return finder_.Find(input_.At(position), position, Available(position), toBeat);
    }

    void InsertIfRoom(std::uint32_t position) {
        if (position < input_.End() && Available(position) >= kThreshold) {
            finder_.Insert(input_.At(position), position);
        }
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

    std::uint32_t length_;
    std::uint32_t received_ = 0;
    TLevelSettings settings_;
    TInputWindow input_;
    TMatchFinder finder_;
    TSymbolBuffer buffer_;
    TBitWriter writer_;
    std::uint32_t position_ = 0;
    // The match at position_, found when it was entered.
    TMatch current_;
    bool started_ = false;
};

TLzhCompressor::TLzhCompressor(TMemoryStream& output, std::uint32_t length, TCompressionLevel level)
    : encoder_(std::make_unique<TEncoder>(output, length, level)) {}

TLzhCompressor::~TLzhCompressor() = default;

void TLzhCompressor::Write(std::span<const std::uint8_t> bytes) {
    encoder_->Write(bytes);
}

void TLzhCompressor::Finish() {
    encoder_->Finish();
}

void CompressStream(TMemoryStream& input, TMemoryStream& output, TCompressionLevel level) {
    const auto text = input.Remaining();
    if (text.size() > std::numeric_limits<std::uint32_t>::max()) {
        throw EWriteError("Stream too large to compress");
    }
    TLzhCompressor compressor(output, static_cast<std::uint32_t>(text.size()), level);
    compressor.Write(text);
    compressor.Finish();
    input.SetPosition(input.Size());
}

}  // namespace qm::container
