/*
 * Moves a whole table in or out of the engine as one run of bytes, and offers two shorter ways to
 * replace a table, from memory or from another table's files. A stream opens the engine's exchange
 * in its constructor and closes it in Commit or, without that, in the destructor. Each way of
 * replacing the contents ends by resetting the cursor.
 */
#include "table/table_image_stream.h"

#include <algorithm>
#include <vector>

#include "table/database_errors.h"

namespace qm::table {
namespace {

constexpr std::int64_t kCopyPieceSize = 61440;

// After an image is put in: no range, before the first record.
void ResetCursor(engine::TDataCursor& cursor) {
    // The range was set for the replaced contents, so it goes before the cursor is moved.
    cursor.ClearKeyRange();
    cursor.GoBeforeFirst();
    cursor.RefreshPosition();
}

}  // namespace

TTableImageStream::TTableImageStream(engine::TDataCursor& cursor, TDirection direction)
    : cursor_(cursor), table_(cursor.Table()), direction_(direction) {
    if (direction_ == TDirection::ReadOut) {
        table_.BeginImageRead();
    } else {
        table_.BeginImageWrite();
        // Writing no bytes starts the empty image, so that a Commit with nothing written empties
        // the table.
        table_.WriteImageBytes(nullptr, 0, 0);
    }
}

TTableImageStream::~TTableImageStream() {
    if (ended_) {
        return;
    }
    if (direction_ == TDirection::ReadOut) {
        table_.EndImageRead();
    } else {
        table_.AbandonImageWrite();
    }
}

void TTableImageStream::Commit() {
    // Set before EndImageWrite, which raises for a damaged image; the destructor must not then
    // abandon an exchange already ended.
    ended_ = true;
    table_.EndImageWrite();
    ResetCursor(cursor_);
}

void ApplyImageBytes(engine::TDataCursor& cursor, std::span<const std::uint8_t> image) {
    cursor.Table().ApplyImage(image);
    ResetCursor(cursor);
}

void TakeTableFiles(engine::TDataCursor& cursor, engine::TDataTable& source) {
    cursor.Table().TakeFilesOf(source);
    ResetCursor(cursor);
}

std::int32_t TTableImageStream::Read(void* buffer, std::int32_t count) {
    if (count <= 0 || position_ < 0) {
        return 0;
    }
    const auto delivered = table_.ReadImageBytes(buffer, position_, count);
    position_ += delivered;
    return static_cast<std::int32_t>(delivered);
}

std::int32_t TTableImageStream::Write(const void* buffer, std::int32_t count) {
    if (count <= 0 || position_ < 0) {
        return 0;
    }
    const auto written = table_.WriteImageBytes(buffer, position_, count);
    position_ += written;
    return static_cast<std::int32_t>(written);
}

std::int64_t TTableImageStream::Seek(std::int64_t offset, TSeekOrigin origin) {
    position_ = SeekTarget(position_, offset, origin, [this] { return Size(); });
    return position_;
}

void TTableImageStream::ExpectSize(std::int64_t size) {
    // The hint matters only for an image being received; one read out is already built.
    if (direction_ == TDirection::WriteIn) {
        table_.ReserveImage(size);
    }
}

std::int64_t TTableImageStream::Size() {
    return table_.ImageSize();
}

void CopyWholeStream(TStream& target, TStream& source) {
    source.Seek(0, TSeekOrigin::soBeginning);
    // The size is taken once, so what the source gains during the copy is not carried over.
    std::int64_t remaining = source.Size();
    target.ExpectSize(target.Position() + remaining);
    // A small source gets a buffer of just its own size. A source of 150000 bytes goes over in
    // pieces of 61440, 61440 and 27120.
    std::vector<std::uint8_t> piece(static_cast<std::size_t>(std::min(remaining, kCopyPieceSize)));
    while (remaining > 0) {
        const auto count = static_cast<std::int32_t>(std::min(remaining, kCopyPieceSize));
        if (source.Read(piece.data(), count) != count) {
            DatabaseError("Stream read error");
        }
        if (target.Write(piece.data(), count) != count) {
            DatabaseError("Stream write error");
        }
        remaining -= count;
    }
}

}  // namespace qm::table
