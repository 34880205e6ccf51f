#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "container/byte_sink.h"
#include "container/memory_stream.h"

namespace qm::container {

// How long the compressor searches for matches. Every level writes the same
// format; stronger levels find longer matches and take more time.
enum class TCompressionLevel { Fastest, Default, Strongest };

// Compresses a stream of known length handed over in pieces, so the caller
// never needs the whole input in one buffer: the 4-byte length, then the
// -lh5- bit stream, appended at the output's position.
class TLzhCompressor final : public TByteSink {
public:
    // The input must be shorter than 4 GiB, as the format requires.
    TLzhCompressor(TMemoryStream& output, std::uint32_t length,
                   TCompressionLevel level = TCompressionLevel::Default);
    ~TLzhCompressor() override;
    TLzhCompressor(const TLzhCompressor&) = delete;
    TLzhCompressor& operator=(const TLzhCompressor&) = delete;

    // Adds the next bytes of the input. More bytes than the stated length
    // raise EWriteError.
    void Write(std::span<const std::uint8_t> bytes) override;
    // Writes the rest of the bit stream. Raises EWriteError unless exactly
    // the stated length was written.
    void Finish();

private:
    class TEncoder;
    std::unique_ptr<TEncoder> encoder_;
};

}  // namespace qm::container
