#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "container/collection_format.h"
#include "container/entry_check.h"
#include "container/memory_stream.h"

namespace qm::container {

// Named byte streams held in memory and kept in one container file,
// optionally compressed and enciphered. Names are compared without regard to
// case; the collection owns copies of the streams put into it.
class TStreamCollection {
public:
    // Settings for storing; after a successful load they describe the file
    // that was read (and Key holds the key that read it).
    bool Compressed = true;
    bool Encrypted = false;
    std::string Key;
    // Asked for the key when an enciphered file is loaded; when unset, Key is
    // used.
    std::function<std::string(TStreamCollection& sender)> OnAskForKey;
    // Told before ECorruptFile is raised.
    std::function<void(TStreamCollection& sender)> OnCorrupt;
    // When set, shows each entry of a file being read to its check as the
    // entry's bytes arrive (see TEntryCheck); what a check raises fails the
    // load, which then changes nothing.
    TEntryChecks CheckEntries;
    // When set, hands each entry it gives a taker for over to that taker
    // as the entry's bytes arrive (see TEntryTaker), in place of its check;
    // such an entry is kept without its bytes. What a taker raises fails
    // the load, which then changes nothing of the collection.
    TEntryTakers TakeEntries;

    // Adds a copy of the whole stream (which is left at its end) under the
    // name, replacing the stream of an entry of that name but keeping the
    // entry's spelling. An empty name does nothing.
    void PutStream(std::string_view name, TMemoryStream& stream);
    // The same, taking the stream itself rather than a copy, for a caller
    // that has no more use for it.
    void PutStream(std::string_view name, TMemoryStream&& stream);
    // Appends the named entry's content at the stream's position, if there
    // is such an entry, and then positions the stream at 0. An empty name
    // does nothing at all.
    void FetchStream(std::string_view name, TMemoryStream& stream) const;
    // The named entry's stream, taken out of the collection rather than
    // copied (empty when there is no such entry); the entry stays, empty.
    TMemoryStream TakeStream(std::string_view name);
    // The named entry's bytes where the collection holds them (empty when
    // there is no such entry), valid until the collection changes.
    std::span<const std::uint8_t> StreamBytes(std::string_view name) const;
    void DropAllStreams();
    // The entries' names, in the collection's name order.
    std::vector<std::string> StreamNames() const;

    // Writes the container to the file, replacing it only once the new
    // contents are safely on disk.
    void StoreCollectionFile(const std::filesystem::path& fileName) const;
    // Reads a container file. A file that fails the checks is reported
    // through OnCorrupt and raises ECorruptFile; a truncated one raises a
    // stream error. A load that fails changes neither the entries nor the
    // settings.
    void LoadCollectionFile(const std::filesystem::path& fileName);

    // The same on container bytes in memory.
    void WriteCollection(TMemoryStream& file) const;
    void ReadCollection(TMemoryStream& file);

private:
    [[noreturn]] void RaiseCorrupt();
    // The collection stream: the signature, the count and the entries.
    void WriteEntries(TByteSink& sink) const;
    // Its length in bytes.
    std::size_t CollectionLength() const;
    // The entries of a compressed payload, expanded as they are read: the
    // signature is checked once its bytes are out, and no entry's stated
    // length costs more than the data decoded for it. Nothing when the
    // signature does not match or the stated length runs past the last
    // entry; failures of the codec are corrupt files.
    std::optional<std::vector<TNamedStream>> ReadExpandedEntries(TMemoryStream& payload);

    // Sorted by name, case-insensitively; names are unique in that order.
    std::vector<TNamedStream> entries_;
};

}  // namespace qm::container
