/*
 * Implements the storage hooks of a dataset over a plain vector of rows. A single cursor,
 * `position_`, is moved by the navigation hooks, and rows are copied between the vector and record
 * buffers at that cursor. Edits live in a buffer until `InternalPost` writes them back, blob
 * streams included, since they work directly on the buffer's value. Bookmarks carry row ids
 * instead of positions, so they still find their row after others are deleted.
 */
#include "table/memory_dataset.h"

#include <algorithm>
#include <cstring>

#include "table/database_errors.h"

namespace qm::table::testing {
namespace {

// Holds one value per column in the order of `columns_`, so a field's number less one is its
// index.
struct TMemoryBuffer : TRecordBuffer {
    std::vector<TFieldValue> Values;
};

// The cast is unchecked and relies on the buffer having come from `AllocRecordBuffer`.
TMemoryBuffer& Cast(TRecordBuffer& buffer) {
    return static_cast<TMemoryBuffer&>(buffer);
}

const TMemoryBuffer& Cast(const TRecordBuffer& buffer) {
    return static_cast<const TMemoryBuffer&>(buffer);
}

TBookmark BookmarkOf(std::int32_t id) {
    TBookmark bookmark(sizeof id);
    std::memcpy(bookmark.data(), &id, sizeof id);
    return bookmark;
}

// Expects a bookmark filled by `BookmarkOf`, as it copies the full size of an id out of it.
std::int32_t IdOf(const TBookmark& bookmark) {
    std::int32_t id = 0;
    std::memcpy(&id, bookmark.data(), sizeof id);
    return id;
}

// A stream over the bytes a record buffer holds for a blob field.
class TMemoryBlobStream : public TStream {
public:
    // Opening for writing empties the value at once and counts as a change, even if nothing is
    // written afterwards. A null `value` means there is no record, and the stream then stays
    // empty.
    TMemoryBlobStream(TBlobField& field, TFieldValue* value, TBlobStreamMode mode)
        : field_(field), value_(value) {
        if (value_ && mode == TBlobStreamMode::bmWrite) {
            *value_ = TBytes();
            written_ = true;
        }
    }
    // The field is told once, at the end of the stream's life, however many writes there were.
    ~TMemoryBlobStream() override {
        if (written_) {
            field_.StreamWritten();
        }
    }

    std::int32_t Read(void* buffer, std::int32_t count) override {
        const TBytes& bytes = Bytes();
        // Seeking may have left the position past the end, so the difference is held at zero. With
        // 10 bytes, a read of 8 at position 6 delivers 4, and at position 12 the difference of -2
        // becomes 0.
        const auto available = std::max<std::int64_t>(0, std::int64_t(bytes.size()) - position_);
        const auto n = static_cast<std::int32_t>(std::min<std::int64_t>(count, available));
        if (n > 0) {
            std::memcpy(buffer, bytes.data() + position_, std::size_t(n));
        }
        position_ += n;
        return n;
    }
    std::int32_t Write(const void* buffer, std::int32_t count) override {
        if (!value_) {
            return 0;
        }
        // `std::get` below would throw if the value held anything but bytes.
        if (!std::holds_alternative<TBytes>(*value_)) {
            *value_ = TBytes();
        }
        TBytes& bytes = std::get<TBytes>(*value_);
        // Grows the value but never shrinks it: 2 bytes written at position 0 of 10 leave 10,
        // while 4 written at position 9 make 13.
        bytes.resize(std::max<std::size_t>(bytes.size(), std::size_t(position_ + count)));
        std::memcpy(bytes.data() + position_, buffer, std::size_t(count));
        position_ += count;
        written_ = true;
        return count;
    }
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override {
        const std::int64_t base = origin == TSeekOrigin::soBeginning ? 0
                                  : origin == TSeekOrigin::soCurrent ? position_
                                                                     : Size();
        position_ = base + offset;
        return position_;
    }
    std::int64_t Size() override { return std::int64_t(Bytes().size()); }

private:
    // Gives `Read` and `Size` one shared empty value when there is no record or the field holds no
    // bytes, so neither needs a case of its own.
    const TBytes& Bytes() const {
        static const TBytes kNone;
        const TBytes* bytes = value_ ? std::get_if<TBytes>(value_) : nullptr;
        return bytes ? *bytes : kNone;
    }

    TBlobField& field_;
    TFieldValue* value_;
    std::int64_t position_ = 0;
    bool written_ = false;
};

}  // namespace

void TMemoryDataSet::AddRow(std::vector<TFieldValue> values) {
    // A short list is filled up with blank values and a long one is cut, which keeps every field
    // number valid as an index.
    values.resize(columns_.size());
    rows_.push_back(TRow{nextId_++, std::move(values)});
}

void TMemoryDataSet::SetKey() {
    CheckBrowseMode();
    // A fresh buffer discards the previous key. It has to exist before the state changes, because
    // `StateBuffer` hands it out in the set-key state.
    keyBuffer_ = AllocRecordBuffer();
    SetState(TDataSetState::dsSetKey);
}

// Needs an earlier `SetKey`, which creates the buffer.
const std::vector<TFieldValue>& TMemoryDataSet::Key() const {
    return Cast(*keyBuffer_).Values;
}

void TMemoryDataSet::InternalOpen() {
    Trace.push_back("InternalOpen");
    InternalInitFieldDefs();
    InitFields();
    SetCanModify(!storageReadOnly_);
    // Before the first row, so that the first step forward reads row 0.
    position_ = -1;
}

void TMemoryDataSet::InternalClose() {
    Trace.push_back("InternalClose");
}

void TMemoryDataSet::InternalInitFieldDefs() {
    FieldDefs().Clear();
    for (const auto& column : columns_) {
        FieldDefs().Add(column.Name, column.Type, column.Size, column.Required);
    }
}

std::unique_ptr<TRecordBuffer> TMemoryDataSet::AllocRecordBuffer() {
    auto buffer = std::make_unique<TMemoryBuffer>();
    buffer->Values.resize(columns_.size());
    return buffer;
}

void TMemoryDataSet::InternalInitRecord(TRecordBuffer& buffer) {
    Trace.push_back("InternalInitRecord");
    Cast(buffer).Values.assign(columns_.size(), TFieldValue());
}

// The cursor must be on a row. The record number counts from one, the cursor from zero.
void TMemoryDataSet::CopyRow(TRecordBuffer& buffer) {
    const TRow& row = rows_[std::size_t(position_)];
    Cast(buffer).Values = row.Values;
    buffer.Bookmark = BookmarkOf(row.Id);
    buffer.RecNo = position_ + 1;
}

// Steps the cursor, then reports where it stands; any other mode reads in place. The cursor stops
// one place outside the rows at either end: with 2 rows, going on from 1 gives 2 and end of file,
// a further step stays at 2, and one step back reads row 1 again.
TGetResult TMemoryDataSet::GetRecord(TRecordBuffer& buffer, TGetMode mode) {
    const int count = RowCount();
    if (mode == TGetMode::gmNext) {
        position_ = std::min(position_ + 1, count);
    } else if (mode == TGetMode::gmPrior) {
        position_ = std::max(position_ - 1, -1);
    }
    if (position_ < 0) {
        return TGetResult::grBOF;
    }
    if (position_ >= count) {
        return TGetResult::grEOF;
    }
    CopyRow(buffer);
    return TGetResult::grOK;
}

void TMemoryDataSet::InternalFirst() {
    position_ = -1;
}

// One past the last row, so that a step back reads the last one.
void TMemoryDataSet::InternalLast() {
    position_ = RowCount();
}

// An id that is no longer stored gives the row count, the position after the last row, for which
// `GetRecord` reports end of file.
int TMemoryDataSet::PositionOf(const TBookmark& bookmark) const {
    const auto id = IdOf(bookmark);
    const auto row =
        std::find_if(rows_.begin(), rows_.end(), [id](const TRow& r) { return r.Id == id; });
    return static_cast<int>(row - rows_.begin());
}

void TMemoryDataSet::InternalSetToRecord(TRecordBuffer& buffer) {
    Trace.push_back("InternalSetToRecord");
    position_ = PositionOf(buffer.Bookmark);
}

void TMemoryDataSet::InternalGotoBookmark(const TBookmark& bookmark) {
    position_ = PositionOf(bookmark);
}

int TMemoryDataSet::InternalCompareBookmarks(const TBookmark& a, const TBookmark& b) {
    return PositionOf(a) - PositionOf(b);
}

void TMemoryDataSet::InternalSetRecNo(std::int32_t recNo) {
    // Record number 1 is position 0. Zero lands before the first row and too large a number after
    // the last.
    position_ = std::clamp(recNo - 1, -1, RowCount());
}

std::int32_t TMemoryDataSet::GetRecordCount() {
    return RowCount();
}

void TMemoryDataSet::InternalEdit() {
    Trace.push_back("InternalEdit");
    // Reads the row again from the storage, so an edit starts from its present values even if
    // `ReplaceRow` changed them since the buffer was filled.
    CopyRow(ActiveBuffer());
}

void TMemoryDataSet::InternalPost() {
    Trace.push_back("InternalPost");
    if (failingPosts_ > 0) {
        // Counted down before the error is raised, so a retry succeeds once the requested failures
        // are used up. No row has been touched by then.
        --failingPosts_;
        DatabaseError("Post refused by the storage");
    }
    auto& values = Cast(ActiveBuffer()).Values;
    if (State() == TDataSetState::dsEdit) {
        // The row keeps its id, so bookmarks to it stay valid. A new row takes the next id and the
        // cursor follows it to the end.
        rows_[std::size_t(position_)].Values = values;
    } else {
        rows_.push_back(TRow{nextId_++, values});
        position_ = RowCount() - 1;
    }
}

// There is nothing to undo here, as the stored rows are not changed before a post.
void TMemoryDataSet::InternalCancel() {
    Trace.push_back("InternalCancel");
}

void TMemoryDataSet::InternalDelete() {
    Trace.push_back("InternalDelete");
    rows_.erase(rows_.begin() + position_);
    // The following row moves into the gap and becomes current. Deleting the last of 3 rows at
    // position 2 steps back to 1, and deleting the only row leaves -1.
    position_ = std::min(position_, RowCount() - 1);
}

void TMemoryDataSet::InternalRefresh() {
    Trace.push_back("InternalRefresh");
}

TFieldValue TMemoryDataSet::GetFieldData(const TField& field, const TRecordBuffer& buffer) {
    return Cast(buffer).Values[std::size_t(field.FieldNo() - 1)];
}

void TMemoryDataSet::SetFieldData(const TField& field, TRecordBuffer& buffer,
                                  const TFieldValue& value) {
    Cast(buffer).Values[std::size_t(field.FieldNo() - 1)] = value;
}

// The stream points straight into the buffer of the current state, so it must not outlive that
// buffer or a change in the size of its values.
std::unique_ptr<TStream> TMemoryDataSet::CreateBlobStream(TBlobField& field, TBlobStreamMode mode) {
    TRecordBuffer* buffer = StateBuffer();
    TFieldValue* value = buffer ? &Cast(*buffer).Values[std::size_t(field.FieldNo() - 1)] : nullptr;
    return std::make_unique<TMemoryBlobStream>(field, value, mode);
}

void TMemoryDataSet::CloseBlob(TBlobField& field) {
    Trace.push_back("CloseBlob:" + field.FieldName());
}

// Sends field and blob access to the key values while a key is being entered, leaving the active
// record alone.
TRecordBuffer* TMemoryDataSet::StateBuffer() {
    return State() == TDataSetState::dsSetKey ? keyBuffer_.get() : TDataSet::StateBuffer();
}

// Only the request is recorded; the key buffer keeps its values either way.
void TMemoryDataSet::PostKeyBuffer(bool commit) {
    Trace.push_back(commit ? "PostKeyBuffer:commit" : "PostKeyBuffer:restore");
}

// Replaces the handlers already set on these events. They hold `trace` by reference, so it must
// live as long as they can be called.
void TraceEvents(TDataSet& dataSet, std::vector<std::string>& trace) {
    const auto named = [&trace](const char* name) {
        return [&trace, name](TDataSet&) { trace.push_back(name); };
    };
    dataSet.BeforeOpen = named("BeforeOpen");
    dataSet.AfterOpen = named("AfterOpen");
    dataSet.BeforeClose = named("BeforeClose");
    dataSet.AfterClose = named("AfterClose");
    dataSet.BeforeInsert = named("BeforeInsert");
    dataSet.AfterInsert = named("AfterInsert");
    dataSet.BeforeEdit = named("BeforeEdit");
    dataSet.AfterEdit = named("AfterEdit");
    dataSet.BeforePost = named("BeforePost");
    dataSet.AfterPost = named("AfterPost");
    dataSet.BeforeCancel = named("BeforeCancel");
    dataSet.AfterCancel = named("AfterCancel");
    dataSet.BeforeDelete = named("BeforeDelete");
    dataSet.AfterDelete = named("AfterDelete");
    dataSet.BeforeScroll = named("BeforeScroll");
    dataSet.AfterScroll = named("AfterScroll");
    dataSet.OnNewRecord = named("OnNewRecord");
}

}  // namespace qm::table::testing
