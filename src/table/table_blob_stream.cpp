/*
 * Gives one record's blob field a stream face by passing reads and writes to the dataset's cursor,
 * which finds the value by field number and record image. The constructor picks the record and
 * opens the value, the methods work at position_, and the destructor either announces a change or
 * releases the value.
 */
#include "table/table_blob_stream.h"

#include "engine/engine_error.h"
#include "engine/engine_error_codes.h"
#include "table/database_errors.h"
#include "table/engine_dataset.h"

namespace qm::table {

TTableBlobStream::TTableBlobStream(TEngineDataSet& dataSet, TBlobField& field, TBlobStreamMode mode)
    : dataSet_(dataSet), field_(field), fieldNo_(field.FieldNo()) {
    TRecordBuffer* buffer = dataSet_.StateBuffer();
    if (!buffer) {
        // Leaves opened_ false, which makes the other methods return 0 without touching the
        // cursor.
        return;
    }
    image_ = TEngineDataSet::ImageOf(*buffer);
    if (!field_.Modified() && mode != TBlobStreamMode::bmRead) {
        if (field_.ReadOnly()) {
            DatabaseError(kFieldReadOnly, {field_.DisplayName()});
        }
        if (!IsEditingState(dataSet_.State())) {
            DatabaseError(kNotEditing);
        }
    }
    engine::TDataCursor& cursor = dataSet_.Cursor();
    engine::RaiseIfError(cursor.OpenBlob(fieldNo_, image_,
                                         mode == TBlobStreamMode::bmRead
                                             ? engine::TBlobOpenMode::Read
                                             : engine::TBlobOpenMode::Write));
    opened_ = true;
    if (mode == TBlobStreamMode::bmWrite) {
        engine::RaiseIfError(cursor.TruncateBlob(fieldNo_, image_, 0));
        // Emptying the value already counts as a write, so the destructor announces it even if no
        // byte follows.
        written_ = true;
    }
}

TTableBlobStream::~TTableBlobStream() {
    if (written_) {
        field_.StreamWritten();
    } else if (opened_ && !field_.Modified() && dataSet_.HasCursor()) {
        dataSet_.Cursor().CloseBlob(fieldNo_, image_);
    }
}

std::int32_t TTableBlobStream::Read(void* buffer, std::int32_t count) {
    if (!opened_ || count <= 0 || position_ < 0) {
        return 0;
    }
    std::int64_t delivered = 0;
    const int code = dataSet_.Cursor().ReadBlob(fieldNo_, image_, position_, count,
                                                static_cast<std::uint8_t*>(buffer), delivered);
    // An offset the engine rejects reads as no data. kEndOfBlob is no failure either: the bytes
    // counted in delivered are still handed over.
    if (code == engine::kInvalidBlobOffset) {
        return 0;
    }
    if (code != 0 && code != engine::kEndOfBlob) {
        engine::RaiseIfError(code);
    }
    position_ += delivered;
    return static_cast<std::int32_t>(delivered);
}

std::int32_t TTableBlobStream::Write(const void* buffer, std::int32_t count) {
    if (!opened_ || count <= 0 || position_ < 0) {
        return 0;
    }
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    engine::RaiseIfError(dataSet_.Cursor().WriteBlob(
        fieldNo_, image_, position_, std::span<const std::uint8_t>(bytes, std::size_t(count))));
    // Reached only when the engine took the bytes; a failed write raises first and leaves the
    // position as it was.
    position_ += count;
    written_ = true;
    return count;
}

// The target is not checked against the value's bounds; a negative one is kept and makes Read and
// Write return 0.
std::int64_t TTableBlobStream::Seek(std::int64_t offset, TSeekOrigin origin) {
    position_ = SeekTarget(position_, offset, origin, [this] { return Size(); });
    return position_;
}

std::int64_t TTableBlobStream::Size() {
    if (!opened_) {
        return 0;
    }
    std::int64_t size = 0;
    engine::RaiseIfError(dataSet_.Cursor().BlobSize(fieldNo_, image_, size));
    return size;
}

}  // namespace qm::table
