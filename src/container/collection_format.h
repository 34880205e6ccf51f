#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "container/byte_sink.h"
#include "container/byte_source.h"
#include "container/entry_check.h"
#include "container/memory_stream.h"

// The records of a collection file, each with one encoder and one decoder
// that checks its input.
namespace qm::container {

// The two flag bytes in front of the payload.
struct TContainerFlags {
    static constexpr std::uint8_t kCompressed = 0x26;
    static constexpr std::uint8_t kEnciphered = 0x2A;
    static constexpr std::uint8_t kNeither = 0x20;

    bool Compressed = false;
    bool Enciphered = false;

    std::array<std::uint8_t, 2> Encode() const;
    // Reads the two bytes at the stream's position (EReadError when missing).
    // Any other byte value counts as "no".
    static TContainerFlags Decode(TMemoryStream& file);
};

// The signature and entry count at the start of the collection stream.
struct TCollectionHeader {
    static constexpr std::size_t kEncodedSize = 12;

    std::int32_t Count = 0;

    void Encode(TByteSink& sink) const;
    // Returns nothing when the signature does not match; a missing count
    // raises EReadError.
    static std::optional<TCollectionHeader> Decode(TByteSource& source);
};

// One named stream: its name and its bytes, each behind its length.
struct TNamedStream {
    std::string Name;
    TMemoryStream Data;

    // Raises EWriteError when the name or the data is too long for its
    // length field.
    void Encode(TByteSink& sink) const;
    // The bytes Encode writes.
    std::size_t EncodedSize() const;
    // Raises EReadError, before allocating, when a length exceeds the bytes
    // that remain. The data is read in pieces, each handed to the entry's
    // taker or else shown to its check (when `readers` give one) as it
    // arrives; memory is taken for no more than the source can plausibly
    // deliver, not for what the length claims. An entry whose bytes were
    // taken is returned without them.
    static TNamedStream Decode(TByteSource& source, const TEntryReaders& readers = {});
};

}  // namespace qm::container
