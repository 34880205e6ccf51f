#include "container/collection_format.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

#include "container/stream_error.h"
#include "container/stream_io.h"

namespace qm::container {
namespace {

constexpr std::array<std::uint8_t, 8> kSignature = {1, 2, 3, 4, 5, 6, 7, 8};
static_assert(TCollectionHeader::kEncodedSize == kSignature.size() + sizeof(std::int32_t));

constexpr std::size_t kFirstPiece = 4096;
constexpr std::size_t kLargestPiece = std::size_t{1} << 20;

template <typename TLength>
TLength CheckedLength(std::size_t length, const char* what) {
    if (length > std::numeric_limits<TLength>::max()) {
        throw EWriteError(std::string(what) + " too long for a collection file");
    }
    return static_cast<TLength>(length);
}

// Hands an entry's bytes to its taker a piece at a time through one small
// buffer, which stays in the processor's cache.
void HandOver(TByteSource& source, std::size_t length, TEntryTaker& taker) {
    constexpr std::size_t kPiece = std::size_t{64} << 10;
    std::vector<std::uint8_t> piece(std::min(length, kPiece));
    for (std::size_t done = 0; done < length;) {
        const std::size_t count = std::min(kPiece, length - done);
        source.ReadBuffer(piece.data(), count);
        taker.Take({piece.data(), count});
        done += count;
    }
}

}  // namespace

std::array<std::uint8_t, 2> TContainerFlags::Encode() const {
    return {Compressed ? kCompressed : kNeither, Enciphered ? kEnciphered : kNeither};
}

TContainerFlags TContainerFlags::Decode(TMemoryStream& file) {
    std::array<std::uint8_t, 2> bytes{};
    file.ReadBuffer(bytes.data(), bytes.size());
    return {bytes[0] == kCompressed, bytes[1] == kEnciphered};
}

void TCollectionHeader::Encode(TByteSink& sink) const {
    sink.Write(kSignature);
    WriteLittleEndian(sink, Count);
}

std::optional<TCollectionHeader> TCollectionHeader::Decode(TByteSource& source) {
    std::array<std::uint8_t, kSignature.size()> signature{};
    if (source.Remaining() < signature.size())
        return std::nullopt;
    source.ReadBuffer(signature.data(), signature.size());
    if (signature != kSignature)
        return std::nullopt;
    return TCollectionHeader{ReadLittleEndian<std::int32_t>(source)};
}

void TNamedStream::Encode(TByteSink& sink) const {
    WriteLittleEndian(sink, CheckedLength<std::uint16_t>(Name.size(), "Stream name"));
    sink.Write({reinterpret_cast<const std::uint8_t*>(Name.data()), Name.size()});
    WriteLittleEndian(sink, CheckedLength<std::uint32_t>(Data.Size(), "Stream"));
    sink.Write(Data.Bytes());
}

std::size_t TNamedStream::EncodedSize() const {
    return sizeof(std::uint16_t) + Name.size() + sizeof(std::uint32_t) + Data.Size();
}

TNamedStream TNamedStream::Decode(TByteSource& source, const TEntryReaders& readers) {
    TNamedStream entry;
    const auto nameLength = ReadLittleEndian<std::uint16_t>(source);
    if (nameLength > source.Remaining()) {
        throw EReadError();
    }
    entry.Name.resize(nameLength);
    source.ReadBuffer(entry.Name.data(), nameLength);
    const std::size_t dataLength = ReadLittleEndian<std::uint32_t>(source);
    if (dataLength > source.Remaining()) {
        throw EReadError();
    }
    if (const std::unique_ptr<TEntryTaker> taker =
            readers.Take ? readers.Take(entry.Name, dataLength) : nullptr) {
        HandOver(source, dataLength, *taker);
        return entry;
    }
    const std::unique_ptr<TEntryCheck> check =
        readers.Check ? readers.Check(entry.Name, dataLength) : nullptr;
    // Room for all of a plausible length at once: the pieces then land
    // without the copies and fresh pages of growing, and the room is only
    // claimed, not touched, until the bytes arrive.
    entry.Data.Reserve(std::min(dataLength, source.PlausiblyRemaining()));
    for (std::size_t done = 0; done < dataLength;) {
        // Pieces grow with what has arrived, so a check sees the first bytes
        // early and a long entry is still read in few pieces.
        const std::size_t piece =
            std::min({std::max(done, kFirstPiece), kLargestPiece, dataLength - done});
        // Past what was plausible, room doubles with what has arrived until
        // half the length is in, then takes the rest at once rather than
        // doubling past the end.
        const std::size_t end = done + piece;
        if (end > entry.Data.Capacity()) {
            entry.Data.Reserve(2 * done >= dataLength ? dataLength : std::min(2 * end, dataLength));
        }
        source.ReadInto(entry.Data, piece);
        done = end;
        if (check) {
            check->Received(entry.Data.Bytes());
        }
    }
    entry.Data.SetPosition(0);
    return entry;
}

}  // namespace qm::container
