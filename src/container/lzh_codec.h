#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "container/byte_source.h"
#include "container/lzh_compressor.h"
#include "container/memory_stream.h"

namespace qm::container {

// Compresses the input from its position to its end and appends the result
// at the output's position: the input length as 4 little-endian bytes, then
// the -lh5- bit stream. Leaves the input at its end.
void CompressStream(TMemoryStream& input, TMemoryStream& output,
                    TCompressionLevel level = TCompressionLevel::Default);

namespace lzh {
class TLzhDecoder;
}

// The expansion of a compressed stream, decoded as it is read. A stated
// length costs nothing by itself: output is decoded (a window of 8192 bytes
// at a time) only as far as it is read, so a reader that checks what it
// has read before reading on spends on a damaged or crafted stream no more
// than what it has found sound. Invalid code tables, and a stream that
// needs bits past its end, raise ECorruptFile "Compressed file is corrupt".
class TLzhExpander final : public TByteSource {
public:
    // Takes the 4-byte stated length at the input's position (EReadError
    // when it is missing) and leaves the input at its end. The input's
    // bytes must stay as they are while the expander is in use.
    explicit TLzhExpander(TMemoryStream& input);
    ~TLzhExpander() override;
    TLzhExpander(const TLzhExpander&) = delete;
    TLzhExpander& operator=(const TLzhExpander&) = delete;

    std::uint32_t StatedLength() const;
    // Output bytes of the stated length not read yet.
    std::size_t Remaining() const override;
    // No more than the compressed input could expand to at a plausible ratio.
    std::size_t PlausiblyRemaining() const override;
    void ReadBuffer(void* buffer, std::size_t count) override;
    void ReadInto(TMemoryStream& output, std::size_t count) override;

private:
    std::unique_ptr<lzh::TLzhDecoder> decoder_;
};

// Expands the whole stream at the input's position and appends it at the
// output's position. Leaves the input at its end.
void ExpandStream(TMemoryStream& input, TMemoryStream& output);

}  // namespace qm::container
