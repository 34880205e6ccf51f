#include "container/collection_format.h"

#include <limits>

#include "container/stream_error.h"
#include "container/stream_io.h"

namespace qm::container {
namespace {

constexpr std::array<std::uint8_t, 8> kSignature = {1, 2, 3, 4, 5, 6, 7, 8};
static_assert(TCollectionHeader::kEncodedSize == kSignature.size() + sizeof(std::int32_t));

template <typename TLength>
TLength CheckedLength(std::size_t length, const char* what) {
    if (length > std::numeric_limits<TLength>::max()) {
        throw EWriteError(std::string(what) + " too long for a collection file");
    }
    return static_cast<TLength>(length);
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

TNamedStream TNamedStream::Decode(TByteSource& source) {
    TNamedStream entry;
    const auto nameLength = ReadLittleEndian<std::uint16_t>(source);
    if (nameLength > source.Remaining()) {
        throw EReadError();
    }
    entry.Name.resize(nameLength);
    source.ReadBuffer(entry.Name.data(), nameLength);
    const auto dataLength = ReadLittleEndian<std::uint32_t>(source);
    source.ReadInto(entry.Data, dataLength);
    entry.Data.SetPosition(0);
    return entry;
}

}  // namespace qm::container
