/*
 * Keeps named streams in a vector sorted by name and converts the whole set to and from one
 * container. Lookups share a binary search, so an insertion or a load has to preserve the sorted,
 * unique order. Storing writes the entries, through the compressor if chosen, then enciphers the
 * payload if asked and puts the flags in front; loading undoes these steps in reverse. A load
 * works on local values and assigns the members only at its end, so a failure before that leaves
 * them as they were.
 */
#include "container/stream_collection.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <utility>

#include "container/corrupt_file.h"
#include "container/file_io.h"
#include "container/lzh_codec.h"
#include "container/lzh_compressor.h"
#include "container/stream_cipher.h"
#include "container/stream_error.h"

namespace qm::container {
namespace {

unsigned char FoldCase(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

// Case-insensitive order of entry names. Folding to lower case keeps the
// punctuation between the two alphabets ahead of the letters, as the
// system's own name ordering does; it does not depend on the process locale.
bool NameLess(std::string_view a, std::string_view b) {
    // Bytes are compared as unsigned, so those above 0x7F sort after the ASCII letters. For
    // example "a_" precedes "AB", since '_' is 0x5F and the folded 'b' is 0x62.
    return std::lexicographical_compare(
        a.begin(), a.end(), b.begin(), b.end(),
        [](unsigned char x, unsigned char y) { return FoldCase(x) < FoldCase(y); });
}

bool SameName(std::string_view a, std::string_view b) {
    return !NameLess(a, b) && !NameLess(b, a);
}

// Gives the first entry not less than the name, which may be the end or an entry of a different
// name, so callers test for both before using it. When there is no match, it is the place where an
// insertion keeps the order.
auto FindEntry(auto& entries, std::string_view name) {
    return std::lower_bound(
        entries.begin(), entries.end(), name,
        [](const TNamedStream& entry, std::string_view key) { return NameLess(entry.Name, key); });
}

// The entries behind the signature; nothing when the signature does not
// match. Read as the source delivers them, so that a compressed collection
// is expanded only as far as its entries reach.
std::optional<std::vector<TNamedStream>> ReadEntries(TByteSource& source,
                                                     const TEntryReaders& readers) {
    const auto header = TCollectionHeader::Decode(source);
    if (!header) {
        return std::nullopt;
    }
    std::vector<TNamedStream> entries;
    // The stated count only bounds the loop and reserves nothing, so the vector grows with the
    // entries really decoded.
    for (std::int32_t i = 0; i < header->Count; ++i) {
        entries.push_back(TNamedStream::Decode(source, readers));
    }
    return entries;
}

// Orders entries read from a file; of entries with the same name the first
// keeps its spelling and the last its stream.
std::vector<TNamedStream> SortedUnique(std::vector<TNamedStream> entries) {
    // Stability keeps equal names in file order, which decides whose stream wins: "Log" followed
    // by "LOG" gives one entry spelled "Log" with the second stream.
    std::stable_sort(
        entries.begin(), entries.end(),
        [](const TNamedStream& a, const TNamedStream& b) { return NameLess(a.Name, b.Name); });
    std::vector<TNamedStream> unique;
    for (auto& entry : entries) {
        if (!unique.empty() && SameName(unique.back().Name, entry.Name)) {
            unique.back().Data = std::move(entry.Data);
        } else {
            unique.push_back(std::move(entry));
        }
    }
    return unique;
}

}  // namespace

void TStreamCollection::PutStream(std::string_view name, TMemoryStream& stream) {
    if (name.empty()) {
        return;
    }
    TMemoryStream copy;
    // CopyFrom starts at the source's position, so without the rewind a non-empty stream not at 0
    // would raise EReadError.
    stream.SetPosition(0);
    copy.CopyFrom(stream, stream.Size());
    PutStream(name, std::move(copy));
}

void TStreamCollection::PutStream(std::string_view name, TMemoryStream&& stream) {
    if (name.empty()) {
        return;
    }
    stream.SetPosition(0);
    const auto at = FindEntry(entries_, name);
    if (at != entries_.end() && SameName(at->Name, name)) {
        at->Data = std::move(stream);
    } else {
        entries_.insert(at, TNamedStream{std::string(name), std::move(stream)});
    }
}

void TStreamCollection::FetchStream(std::string_view name, TMemoryStream& stream) const {
    if (name.empty()) {
        return;
    }
    // A missing entry yields an empty span, which writes nothing, yet the stream is still rewound.
    // Bytes already present after the position are overwritten, not shifted.
    stream.Write(StreamBytes(name));
    stream.SetPosition(0);
}

std::span<const std::uint8_t> TStreamCollection::StreamBytes(std::string_view name) const {
    const auto at = FindEntry(entries_, name);
    if (at == entries_.end() || !SameName(at->Name, name)) {
        return {};
    }
    return at->Data.Bytes();
}

TMemoryStream TStreamCollection::TakeStream(std::string_view name) {
    const auto at = FindEntry(entries_, name);
    if (at == entries_.end() || !SameName(at->Name, name)) {
        return {};
    }
    TMemoryStream stream = std::exchange(at->Data, TMemoryStream());
    stream.SetPosition(0);
    return stream;
}

std::vector<std::string> TStreamCollection::StreamNames() const {
    std::vector<std::string> names;
    names.reserve(entries_.size());
    for (const TNamedStream& entry : entries_) {
        names.push_back(entry.Name);
    }
    return names;
}

void TStreamCollection::DropAllStreams() {
    entries_.clear();
}

void TStreamCollection::StoreCollectionFile(const std::filesystem::path& fileName) const {
    TMemoryStream file;
    WriteCollection(file);
    ReplaceFileContents(fileName, file.Bytes());
}

void TStreamCollection::LoadCollectionFile(const std::filesystem::path& fileName) {
    TMemoryStream file = ReadWholeFile(fileName);
    ReadCollection(file);
}

void TStreamCollection::WriteEntries(TByteSink& sink) const {
    TCollectionHeader{static_cast<std::int32_t>(entries_.size())}.Encode(sink);
    for (const auto& entry : entries_) {
        entry.Encode(sink);
    }
}

// The compressor is told this length before any entry reaches it, so the sum has to equal what
// WriteEntries produces.
std::size_t TStreamCollection::CollectionLength() const {
    std::size_t length = TCollectionHeader::kEncodedSize;
    for (const auto& entry : entries_) {
        length += entry.EncodedSize();
    }
    return length;
}

// The entries go straight into the compressor, so the collection stream is
// never held whole beside the streams it is made of.
void TStreamCollection::WriteCollection(TMemoryStream& file) const {
    // Encrypted without a key is stored as plain and flagged so, because an empty key would make
    // EncipherStream raise ECipherError.
    const TContainerFlags flags{Compressed, Encrypted && !Key.empty()};
    TMemoryStream payload;
    if (flags.Compressed) {
        const std::size_t length = CollectionLength();
        // Checked before the cast to 32 bits, which would otherwise drop the high bits: a length
        // of 4294967296 would become 0.
        if (length > std::numeric_limits<std::uint32_t>::max()) {
            throw EWriteError("Stream too large to compress");
        }
        TLzhCompressor compressor(payload, static_cast<std::uint32_t>(length));
        WriteEntries(compressor);
        compressor.Finish();
    } else {
        TMemorySink sink(payload);
        WriteEntries(sink);
    }
    if (flags.Enciphered) {
        EncipherStream(payload, Key);
    }
    file.Write(flags.Encode());
    file.Write(payload.Bytes());
}

void TStreamCollection::ReadCollection(TMemoryStream& file) {
    std::string key = Key;
    const auto flags = TContainerFlags::Decode(file);
    TMemoryStream payload;
    payload.CopyFrom(file, file.Remaining().size());
    payload.SetPosition(0);

    if (flags.Enciphered) {
        if (OnAskForKey) {
            key = OnAskForKey(*this);
        }
        try {
            // A wrong key need not fail here, since only a padding count larger than the stream is
            // noticed; otherwise the checks on the decoded content have to catch it.
            DecipherStream(payload, key);
        } catch (const std::exception&) {
            RaiseCorrupt();
        }
    }
    std::optional<std::vector<TNamedStream>> entries;
    if (flags.Compressed) {
        entries = ReadExpandedEntries(payload);
    } else {
        TMemorySource source(payload);
        // Exceptions pass through here unchanged, so a truncated plain collection raises its
        // stream error without OnCorrupt being told.
        entries = ReadEntries(source, {CheckEntries, TakeEntries});
    }
    if (!entries) {
        RaiseCorrupt();
    }

    entries_ = SortedUnique(std::move(*entries));
    Key = std::move(key);
    Compressed = flags.Compressed;
    Encrypted = flags.Enciphered;
}

std::optional<std::vector<TNamedStream>> TStreamCollection::ReadExpandedEntries(
    TMemoryStream& payload) {
    std::unique_ptr<TLzhExpander> expander;
    try {
        expander = std::make_unique<TLzhExpander>(payload);
    } catch (const std::exception&) {
        RaiseCorrupt();
    }
    std::optional<std::vector<TNamedStream>> entries;
    try {
        entries = ReadEntries(*expander, {CheckEntries, TakeEntries});
        // A stated length beyond the last entry is damage, and expanding it
        // only to throw it away would cost what the length claims.
        if (expander->Remaining() != 0) {
            entries.reset();
        }
    } catch (const ECorruptFile&) {
        // Raised anew so that OnCorrupt is told first. Exceptions of types not caught here, such
        // as a check's own, reach the caller as they are.
        RaiseCorrupt();
    } catch (const std::bad_alloc&) {
        RaiseCorrupt();
    }
    return entries;
}

void TStreamCollection::RaiseCorrupt() {
    if (OnCorrupt) {
        OnCorrupt(*this);
    }
    throw ECorruptFile();
}

}  // namespace qm::container
