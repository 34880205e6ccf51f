/*
 * Presents a table's data, index and optional blob files as one byte image, each part preceded by
 * its length, and puts such an image back into the files. Reading lists the parts and copies from
 * the files on demand; writing gathers bytes in a buffer that is applied only at the end. Tables
 * held in memory can swap file contents instead. File locks last from a Begin call to its End
 * call, or for the length of a single operation, and replacing files is followed by rereading what
 * the table had cached.
 */
#include "engine/table_image.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

#include "engine/byte_order.h"
#include "engine/data_table.h"
#include "engine/engine_error_codes.h"
#include "engine/memory_file.h"
#include "engine/scope_exit.h"
#include "engine/table_image_check.h"

namespace qm::engine {
namespace {

// Files are sized in signed 32-bit numbers; no part can be longer.
constexpr std::int64_t kMaxPartLength = std::numeric_limits<std::int32_t>::max();

}  // namespace

// Writes the length prefixes only. All lengths must be set beforehand, because the later prefixes
// are placed by the lengths of the parts before them.
void TableImageLayout::EncodeTo(std::span<std::uint8_t> image) const {
    PutLittleEndian(image.data(), DataLength);
    PutLittleEndian(image.data() + IndexAt() - kLengthSize, IndexLength);
    if (WithBlob)
        PutLittleEndian(image.data() + BlobAt() - kLengthSize, BlobLength);
}

std::int64_t TableImageLayout::PartAt(int part) const {
    return part == 0 ? DataAt() : part == 1 ? IndexAt() : BlobAt();
}

std::uint32_t TableImageLayout::PartLength(int part) const {
    return part == 0 ? DataLength : part == 1 ? IndexLength : BlobLength;
}

std::uint32_t& TableImageLayout::LengthOf(int part) {
    return part == 0 ? DataLength : part == 1 ? IndexLength : BlobLength;
}

// Reads the length prefixes that have arrived so far, so that an image can be judged before it is
// complete. The result is the number of lengths known, 0 if not even the first has arrived, or
// nothing once a length cannot belong to an image of `size` bytes.
std::optional<int> TableImageLayout::DecodeKnown(std::span<const std::uint8_t> received,
                                                 std::int64_t size, bool withBlob) {
    WithBlob = withBlob;
    DataLength = IndexLength = BlobLength = 0;
    const auto present = static_cast<std::int64_t>(received.size());
    int known = 0;
    // A part's prefix ends where the part begins, so reaching PartAt means the whole prefix is
    // present. Each length learned fixes the place of the next prefix, which is why parts are
    // taken in order.
    while (known < PartCount() && PartAt(known) <= present) {
        const std::uint32_t length =
            GetLittleEndian<std::uint32_t>(received.data() + PartAt(known) - kLengthSize);
        if (!Know(known++, length, size))
            return std::nullopt;
    }
    return known;
}

bool TableImageLayout::Know(int part, std::uint32_t length, std::int64_t size) {
    if (length > kMaxPartLength)
        return false;
    LengthOf(part) = length;
    const bool last = part + 1 == PartCount();
    // Every part but the last must also leave room for the prefix of the next one. The sum is
    // 64-bit, so large lengths cannot wrap past the test.
    const std::int64_t end = PartAt(part) + length + (last ? 0 : kLengthSize);
    if (end > size)
        return false;
    // Padding beyond the image's rounded-up size is no image's, and reading
    // it would cost whatever the stream claims.
    return !last || size <= RoundUpToStep(Length(), kFileContentsStep);
}

bool TableImageLayout::DecodeFrom(std::span<const std::uint8_t> image, bool withBlob) {
    const std::optional<int> known =
        DecodeKnown(image, static_cast<std::int64_t>(image.size()), withBlob);
    // Fewer known lengths than parts means that the image was cut short.
    return known && *known == PartCount();
}

TTableImage::~TTableImage() = default;

void TTableImage::TakeFileLocks() {
    // Locks already held are kept, so a nested call does not take them twice.
    if (!fileLocks_.empty())
        return;
    fileLocks_.emplace_back(table_.DataFile().FileLock());
    fileLocks_.emplace_back(table_.IndexFile().FileLock());
    if (table_.HasBlobFields())
        fileLocks_.emplace_back(table_.BlobFile().FileLock());
}

void TTableImage::ReleaseFileLocks() {
    // Released in the reverse of the order in which they were taken.
    while (!fileLocks_.empty())
        fileLocks_.pop_back();
}

void TTableImage::Free() {
    buffer_.Grow(0);
    length_ = 0;
}

// Prepares the image without copying any file. The locks are taken before the lengths are measured
// and stay until EndRead, since the prefixes must match what Read later fetches.
void TTableImage::BeginRead() {
    TakeFileLocks();
    Free();
    parts_.clear();
    const auto lengthOf = [&](TFileHandler& file) {
        const std::int64_t length = file.FileLength();
        // Tested before the cast, which would otherwise cut a longer length down to 32 bits.
        if (length > kMaxPartLength)
            table_.Raise(kInvalidMemoryLength);
        return static_cast<std::uint32_t>(length);
    };
    TableImageLayout layout;
    layout.WithBlob = table_.HasBlobFields();
    layout.DataLength = lengthOf(table_.DataFile());
    layout.IndexLength = lengthOf(table_.IndexFile());
    if (layout.WithBlob)
        layout.BlobLength = lengthOf(table_.BlobFile());

    const auto add = [&](std::int64_t at, std::uint32_t length, TFileHandler& file) {
        // Each file adds two parts: its prefix, held in memory with no File, and then the file's
        // own bytes.
        TPart prefix{at - TableImageLayout::kLengthSize, TableImageLayout::kLengthSize};
        PutLittleEndian(prefix.Prefix.data(), length);
        parts_.push_back(prefix);
        parts_.push_back({at, length, &file});
    };
    add(layout.DataAt(), layout.DataLength, table_.DataFile());
    add(layout.IndexAt(), layout.IndexLength, table_.IndexFile());
    if (layout.WithBlob)
        add(layout.BlobAt(), layout.BlobLength, table_.BlobFile());
    length_ = layout.Length();
}

std::int64_t TTableImage::Size() const {
    // An empty part list means the image lives in the buffer; otherwise the size is the image's
    // length rounded up, and Read supplies the difference as zeros.
    return parts_.empty() ? buffer_.Capacity() : RoundUpToStep(length_, kFileContentsStep);
}

std::int64_t TTableImage::Read(void* buffer, std::int64_t position, std::int64_t count) {
    if (position < 0 || count <= 0 || position >= Size())
        return 0;
    const std::int64_t copied = std::min(count, Size() - position);
    auto* const target = static_cast<std::uint8_t*>(buffer);
    if (parts_.empty()) {
        std::memcpy(target, buffer_.Data() + position, static_cast<std::size_t>(copied));
        return copied;
    }
    const std::int64_t end = position + copied;
    for (const TPart& part : parts_) {
        // Finds the overlap of the request with this part. For 20 bytes from position 90 and a
        // part of 50 bytes at 100, it runs from 100 to 110 and lands 10 bytes into the target.
        const std::int64_t from = std::max(position, part.At);
        const std::int64_t to = std::min(end, part.At + part.Length);
        if (from >= to)
            continue;
        std::uint8_t* const at = target + (from - position);
        if (part.File != nullptr) {
            part.File->ReadAt(from - part.At, at, static_cast<std::int32_t>(to - from), false);
        } else {
            std::memcpy(at, part.Prefix.data() + (from - part.At),
                        static_cast<std::size_t>(to - from));
        }
    }
    if (end > length_) {
        // With a length of 1000, a read from 900 to 1024 gets 24 zeros placed 100 bytes into the
        // target.
        const std::int64_t padding = std::max(position, length_);
        std::memset(target + (padding - position), 0, static_cast<std::size_t>(end - padding));
    }
    return copied;
}

void TTableImage::EndRead() {
    parts_.clear();
    Free();
    ReleaseFileLocks();
}

void TTableImage::BeginWrite() {
    TakeFileLocks();
    // Without parts, Size and Read work on the buffer that Write fills.
    parts_.clear();
}

std::int64_t TTableImage::Write(const void* buffer, std::int64_t position, std::int64_t count) {
    if (position < 0 || count < 0)
        return 0;
    // A write of no bytes sets the image's length to `position`, which can also shorten it.
    if (count == 0) {
        buffer_.Grow(position);
        length_ = position;
        return 0;
    }
    if (position + count > Size())
        buffer_.Grow(position + count);
    std::memcpy(buffer_.Data() + position, buffer, static_cast<std::size_t>(count));
    // The length follows the furthest byte written: rewriting the first 10 bytes of a 500-byte
    // image leaves it at 500.
    length_ = std::max(length_, position + count);
    return count;
}

void TTableImage::EndWrite(bool apply) {
    // Declared ahead of the early returns, so the buffer and locks are released whether the image
    // is dropped, applied or refused with an error.
    TScopeExit release([this] {
        Free();
        ReleaseFileLocks();
    });
    if (!apply)
        return;
    // An image without bytes stands for a table without records.
    if (Size() == 0) {
        EmptyTable();
        return;
    }
    // Passes the length written rather than the buffer's capacity, which can be larger.
    Apply({buffer_.Data(), static_cast<std::size_t>(length_)});
}

void TTableImage::Put(std::span<const std::uint8_t> image) {
    TakeFileLocks();
    TScopeExit release([this] { ReleaseFileLocks(); });
    if (image.empty()) {
        EmptyTable();
        return;
    }
    Apply(image);
}

void TTableImage::Apply(std::span<const std::uint8_t> image) {
    TableImageLayout layout;
    if (!layout.DecodeFrom(image, table_.HasBlobFields()))
        table_.Raise(kInvalidMemoryLength);
    // Layout and contents are both checked before the first write, so a refused image leaves the
    // files as they were.
    CheckTableImage(table_, layout, image);
    const auto replace = [&](TFileHandler& file, std::int64_t at, std::uint32_t length) {
        file.WriteAt(0, image.data() + at, static_cast<std::int32_t>(length));
        // The empty write ends the file at its new length, so that the tail of a longer old file
        // does not remain.
        file.WriteAt(length, nullptr, 0);
    };
    replace(table_.DataFile(), layout.DataAt(), layout.DataLength);
    replace(table_.IndexFile(), layout.IndexAt(), layout.IndexLength);
    if (layout.WithBlob)
        replace(table_.BlobFile(), layout.BlobAt(), layout.BlobLength);
    Reread();
}

// Needed after the files' bytes have been replaced underneath the table, because its buffers and
// descriptors still describe the old contents.
void TTableImage::Reread() {
    table_.DiscardTableBuffers(true, true);
    // The files may carry other names or checks for the same fields.
    table_.DataFile().ReadDescriptors();
    table_.MarkWritten();
}

// Returns the files as data, index and then blob, an order the swaps rely on to pair them. Raises
// if one of them is not held in memory.
std::vector<TMemoryFile*> TTableImage::MemoryFiles() const {
    const auto memoryFile = [this](TFileHandler& file) {
        auto* const memory = dynamic_cast<TMemoryFile*>(file.File());
        if (memory == nullptr)
            table_.Raise(kInvalidFileHandle);
        return memory;
    };
    std::vector<TMemoryFile*> files{memoryFile(table_.DataFile()), memoryFile(table_.IndexFile())};
    if (table_.HasBlobFields())
        files.push_back(memoryFile(table_.BlobFile()));
    return files;
}

// Exchanges contents with the source instead of copying them, so the source ends up with what this
// table held. Both tables stay locked meanwhile.
void TTableImage::TakeFiles(TDataTable& source) {
    TakeFileLocks();
    TScopeExit release([this] { ReleaseFileLocks(); });
    if (!source.ImageApplies())
        source.Raise(kInvalidFileHandle);
    source.image_->TakeFileLocks();
    TScopeExit releaseSource([&source] { source.image_->ReleaseFileLocks(); });
    const std::vector<TMemoryFile*> ours = MemoryFiles();
    const std::vector<TMemoryFile*> theirs = source.image_->MemoryFiles();
    // Differs when only one of the tables has blob fields. Equal counts also keep the indexing of
    // `theirs` below within range.
    if (theirs.size() != ours.size())
        source.Raise(kInvalidFileHandle);
    const auto bytes = [](const TMemoryFile* file) {
        return std::span<const std::uint8_t>(file->Contents(),
                                             static_cast<std::size_t>(file->Size()));
    };
    TTableFileBytes files{bytes(theirs[0]), bytes(theirs[1]), {}};
    if (table_.HasBlobFields())
        files.Blob = bytes(theirs[2]);
    // Runs on the source's bytes before anything is swapped, so a refusal leaves both tables
    // unchanged.
    CheckTableFiles(table_, files);
    for (std::size_t n = 0; n < ours.size(); ++n)
        ours[n]->SwapContents(*theirs[n]);
    Reread();
    // The source's files now hold this table's former contents, so its buffers are outdated as
    // well.
    source.image_->Reread();
}

// `files` must come in the order of MemoryFiles. After the swap they hold this table's former
// contents.
void TTableImage::TakeArrivedFiles(std::span<TMemoryFile* const> files) {
    TakeFileLocks();
    TScopeExit release([this] { ReleaseFileLocks(); });
    const std::vector<TMemoryFile*> ours = MemoryFiles();
    if (files.size() != ours.size())
        table_.Raise(kInvalidFileHandle);
    for (std::size_t n = 0; n < ours.size(); ++n)
        ours[n]->SwapContents(*files[n]);
    Reread();
}

// Each file is emptied, gets its header written and then loses its cache, whose entries belong to
// the old contents.
void TTableImage::EmptyTable() {
    table_.ClearTableFiles();
    table_.FlushTableFiles(true, true, true);
    TDataFile& data = table_.DataFile();
    data.EmptyDataFile();
    data.WriteDataHeader(true);
    data.DropRecordCache();
    TIndexFile& index = table_.IndexFile();
    index.EmptyIndexFile();
    index.WriteIndexHeader(true);
    index.DropPageCache();
    if (table_.HasBlobFields()) {
        TBlobFile& blob = table_.BlobFile();
        blob.EmptyBlobFile();
        blob.WriteBlobHeader(true);
        blob.DropBlockCache();
    }
}

}  // namespace qm::engine
