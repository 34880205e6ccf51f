#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "engine/grow_buffer.h"
#include "engine/reentrant_lock.h"

namespace qm::engine {

class TDataTable;
class TFileHandler;
class TMemoryFile;

// Where the parts of a table image lie: the data, index and (for tables
// with blob fields) blob file's bytes, each behind its length as an
// unsigned 32-bit little-endian number. Nothing else: no signature, and the
// image is followed by zero padding that readers ignore, up to the next
// multiple of 65535 bytes.
struct TableImageLayout {
    static constexpr std::int64_t kLengthSize = 4;

    std::uint32_t DataLength = 0;
    std::uint32_t IndexLength = 0;
    std::uint32_t BlobLength = 0;
    bool WithBlob = false;

    std::int64_t DataAt() const { return kLengthSize; }
    std::int64_t IndexAt() const { return DataAt() + DataLength + kLengthSize; }
    std::int64_t BlobAt() const { return IndexAt() + IndexLength + kLengthSize; }
    // Bytes up to the end of the last part.
    std::int64_t Length() const {
        return WithBlob ? BlobAt() + BlobLength : IndexAt() + IndexLength;
    }
    // The parts in order: data, index and, with blob fields, blob.
    int PartCount() const { return WithBlob ? 3 : 2; }
    // Where part `part` begins, its length just before it; known once the
    // lengths of the parts before it are.
    std::int64_t PartAt(int part) const;
    std::uint32_t PartLength(int part) const;

    // Writes the length prefixes; `image` holds at least Length() bytes.
    void EncodeTo(std::span<std::uint8_t> image) const;
    // Takes the lengths whose prefixes lie in `received`, the first bytes of
    // a stream of `size` bytes holding an image and its padding, and returns
    // how many parts are known. Nothing as soon as a length cannot be a
    // file's or what is known cannot fit the stream: each part and the next
    // prefix within it, and less padding than one step of 65535 bytes after
    // the last part.
    std::optional<int> DecodeKnown(std::span<const std::uint8_t> received, std::int64_t size,
                                   bool withBlob);
    // The same for a whole stream: false unless every part is known.
    bool DecodeFrom(std::span<const std::uint8_t> image, bool withBlob);
    // Takes the length of `part`, the parts before it known, for a stream
    // of `size` bytes; false when it cannot be as DecodeKnown tells.
    bool Know(int part, std::uint32_t length, std::int64_t size);

private:
    std::uint32_t& LengthOf(int part);
};

// A table's image while it is taken out or put back, with the table's file
// locks held from the start of the exchange to its end. An image taken out
// is read from the files as they stand, so the table must not change before
// the exchange ends; one put back is received into a buffer grown in steps
// of 65535 bytes and applied only when it is complete.
class TTableImage {
public:
    explicit TTableImage(TDataTable& table) : table_(table) {}
    ~TTableImage();
    TTableImage(const TTableImage&) = delete;
    TTableImage& operator=(const TTableImage&) = delete;

    void BeginRead();
    std::int64_t Read(void* buffer, std::int64_t position, std::int64_t count);
    // The image rounded up to a multiple of 65535, the rest being zeros.
    std::int64_t Size() const;
    void EndRead();

    void BeginWrite();
    // Makes room for an image of `size` bytes before it arrives.
    void Reserve(std::int64_t size) { buffer_.Reserve(size); }
    // A count of 0 sets the image's length to `position` (0 frees it).
    std::int64_t Write(const void* buffer, std::int64_t position, std::int64_t count);
    // Applies the received image when `apply`; frees it and gives the locks
    // back in any case.
    void EndWrite(bool apply);

    // The whole exchange of putting an image back at once, for an image
    // already in memory: it is checked and applied where it lies.
    void Put(std::span<const std::uint8_t> image);
    // Takes the files of `source`, another open in-memory table, in place of
    // an image of them, giving it this table's files in exchange: they are
    // checked as an image would be and traded without copying.
    void TakeFiles(TDataTable& source);
    // Trades the table's files for these, which have passed the checks
    // of an image already.
    void TakeArrivedFiles(std::span<TMemoryFile* const> files);

private:
    // A stretch of the image taken out: a length prefix, a file's bytes or
    // the zero padding.
    struct TPart {
        std::int64_t At = 0;
        std::int64_t Length = 0;
        TFileHandler* File = nullptr;
        std::array<std::uint8_t, TableImageLayout::kLengthSize> Prefix{};
    };

    void TakeFileLocks();
    void ReleaseFileLocks();
    void Free();
    // After the table's files changed under it (an image applied, files
    // traded): drops its caches and reads its headers and descriptors again.
    void Reread();
    // The table's data, index and (with blob fields) blob file, which must
    // be memory files (11014).
    std::vector<TMemoryFile*> MemoryFiles() const;
    // Checks a received image and replaces the files by its parts.
    void Apply(std::span<const std::uint8_t> image);
    void EmptyTable();

    TDataTable& table_;
    // The image being taken out, in order.
    std::vector<TPart> parts_;
    TGrowBuffer buffer_{kFileContentsStep};
    // Bytes received so far; the rest of the buffer is padding.
    std::int64_t length_ = 0;
    std::vector<std::unique_lock<TReentrantLock>> fileLocks_;
};

}  // namespace qm::engine
