#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/blob_file.h"
#include "engine/blob_slot.h"
#include "engine/cursor_order.h"
#include "engine/cursor_range.h"
#include "engine/data_file.h"
#include "engine/data_table.h"
#include "engine/index_key.h"
#include "engine/index_tree.h"
#include "engine/local_clock.h"
#include "engine/record_pin.h"

namespace qm::engine {

class TCursorBlobs;
class TDataDirectory;
class TRecordNumberOrder;
struct TTableDefinition;

// How a cursor opens its table; set while the cursor is closed.
struct TCursorOptions {
    bool Exclusive = false;
    bool ReadOnly = false;
    bool InMemory = true;
    bool Temporary = false;
    // Open in record-number order rather than on the primary index.
    bool RecordNumberOrder = false;
    TPasswordRequest PasswordRequest;
};

enum class TBlobOpenMode { Read, Write };

// The table engine's handle on one open table: a position in one index of
// the table (or in record-number order), an optional key range on it, and
// the current record. Positions are ordinals in the index, so counting a
// range, the position in it and going to the n-th record never walk the
// leaves. Failures raise EEngineError naming the table; reads return
// 8705, 8706 and 8709 instead.
class TDataCursor final : private TDataFileCursor, private TChangeCheck {
public:
    static constexpr int kRecordNumberOrder = 255;

    explicit TDataCursor(TDataDirectory& directory);
    ~TDataCursor() override;
    TDataCursor(const TDataCursor&) = delete;
    TDataCursor& operator=(const TDataCursor&) = delete;

    // Both only while closed (10031). The name gets ".DAT" when it has no
    // extension of its own.
    void SetTableName(std::string_view name);
    void SetOptions(TCursorOptions options);
    const std::string& TableName() const { return tableName_; }
    const TCursorOptions& Options() const { return options_; }
    bool IsActive() const { return table_ != nullptr; }
    // Read-only by option or because the table's files are.
    bool ReadOnly() const;

    // Opens the table and stands before the first record of index 0 (or
    // of record-number order). A table whose index file was made anew at
    // this open gets its record-state index rebuilt from the slots.
    void ActivateCursor();
    void DeactivateCursor();

    // Entry points for whole tables, on a closed cursor named for the
    // table. Creating needs exclusive, writable options (10253, 11013).
    void CreateTableFromDefinition(TTableDefinition definition);
    void DeleteTable();
    void RenameTable(std::string_view newName);

    TDataTable& Table() const;
    const std::vector<FieldDescriptor>& Fields() const { return fields_; }
    // The field with this number; 9985 when there is none.
    const FieldDescriptor& Field(std::int32_t fieldNumber) const;
    std::int32_t RecordSize() const { return recordSize_; }
    int SecondaryIndexCount() const;
    const TIndexDescriptor& IndexDescriptor(int index) const;
    // 0..30, or kRecordNumberOrder.
    int CurrentIndex() const { return currentIndex_; }
    // Key length of the current index, 4 in record-number order.
    std::size_t BookmarkSize() const;

    // Case-insensitive among indexes 0..count (the primary's name is
    // empty); 10022 for an unknown name. Cancels the range and finds the
    // current record again in the new order.
    void SelectIndexByName(std::string_view name);
    // Index 0..count, or kRecordNumberOrder.
    void SelectIndex(int index);

    // Both bounds are given as record images or key images; see
    // RangeBoundKey. Ignored in record-number order.
    void ApplyKeyRange(const std::optional<TRangeBound>& start,
                       const std::optional<TRangeBound>& end);
    void ClearKeyRange();
    bool RangeActive() const { return range_.Active(); }

    void GoBeforeFirst();
    void GoAfterLast();
    bool BeforeFirst();
    bool AfterLast();
    // 0 and the record; 8705 before the first, 8706 after the last, 8709
    // with no current record (the buffer zeroed then). With `lock` the
    // record is locked first, and a shared cursor fails with 8708 when the
    // stored record changed since it was read.
    int ReadCurrent(std::span<std::uint8_t> buffer, bool lock);
    int ReadNext(std::span<std::uint8_t> buffer);
    int ReadPrior(std::span<std::uint8_t> buffer);
    std::int64_t CountRecords();
    // 1-based within the range; 0 with no current record.
    std::int64_t RecordPosition();
    // Reads the n-th record of the range; below 1 it stands before the
    // first (8705), beyond the count after the last (8706).
    int GoToPosition(std::int64_t n, std::span<std::uint8_t> buffer);
    // Positions on a key built from `source` naming `fieldCount` leading
    // fields and, when `partialLength` is above 0, that many characters of
    // the next string field (0 fields and no partial length name them all).
    // True when such a key exists.
    bool SeekKey(const TKeySource& source, int fieldCount, int partialLength, bool nearest);

    // The current entry's key (zeros with no current entry).
    std::vector<std::uint8_t> CurrentBookmark();
    // Stands on the bookmarked entry or the next one; with `exact`, true
    // only when it is the bookmarked one.
    bool SeekBookmark(std::span<const std::uint8_t> bookmark, bool exact);
    int CompareBookmarkKeys(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) const;
    // Re-reads the range and finds the current record again after changes
    // by others; crack states are kept.
    void RefreshPosition();

    // A zeroed record image with the fields' default values.
    void PrepareNewRecord(std::span<std::uint8_t> buffer);
    // Adds the record to the data file, every index and the blob file; the
    // image gets the stored record back (its auto-increment value and blob
    // references). Record checks and unique checks run before anything
    // changes. With `keepAutoInc` a record that was removed goes back under
    // the auto-increment value its image holds (above 0, and refused by the
    // unique check when in use) rather than taking the next one.
    void InsertNewRecord(std::span<std::uint8_t> image, bool reposition, bool keepAutoInc = false);
    void UpdateCurrentRecord(std::span<std::uint8_t> image, bool reposition, bool unlock);
    // `image` is the record as last read; a shared cursor fails with 8708
    // when the stored record differs. The cursor then always stands on the
    // record that followed, or after the last: a cursor left on the removed
    // entry would have nothing to stand on.
    void RemoveCurrentRecord(std::span<const std::uint8_t> image);
    // 0: the current record.
    void UnlockRecord(std::int32_t number);
    // Needs exclusive, writable use (10253, 11013). An active range stays.
    void EraseAllRecords();
    // A cursor on the same table with the same options, index and range,
    // standing where this one stands.
    std::unique_ptr<TDataCursor> CloneCursor() const;

    // Blob values of record images, stored when the record is posted: each
    // names a blob field by number (10753 for any other field) and returns
    // 0 or an engine code. Opening for writing needs a writable cursor
    // (11013).
    int OpenBlob(std::int32_t fieldNumber, std::span<std::uint8_t> image, TBlobOpenMode mode);
    int CloseBlob(std::int32_t fieldNumber, std::span<std::uint8_t> image);
    int ReadBlob(std::int32_t fieldNumber, std::span<const std::uint8_t> image,
                 std::int64_t position, std::int64_t count, std::uint8_t* out,
                 std::int64_t& delivered);
    int WriteBlob(std::int32_t fieldNumber, std::span<std::uint8_t> image, std::int64_t position,
                  std::span<const std::uint8_t> bytes);
    int TruncateBlob(std::int32_t fieldNumber, std::span<std::uint8_t> image, std::int64_t length);
    int BlobSize(std::int32_t fieldNumber, std::span<const std::uint8_t> image, std::int64_t& size);

    // The clock default values and limits are read by; tests set their own.
    void SetClock(TLocalMoment (*clock)()) { clock_ = clock; }

private:
    // One index of the table as edits change it.
    struct TTableIndex {
        int Number = 0;
        TIndexDescriptor Descriptor;
        KeyDefinition Keys;
    };

    // TDataFileCursor and TChangeCheck.
    bool TableChangedByOthers() override;
    std::int32_t ReadAheadCount() override { return 1; }
    bool TableChanged() override { return TableChangedByOthers(); }

    [[noreturn]] void Raise(std::uint16_t code) const;
    [[noreturn]] void RaiseNamed(std::uint16_t code, std::string_view field,
                                 std::string_view index) const;
    void RequireOpen() const;
    void RequireClosed() const;
    void RequireWritable() const;
    void RequireImage(std::span<const std::uint8_t> image) const;
    void RequireCurrentRecord() const;
    bool ChecksForChanges() const;
    // What an operation does with the current position: reads or steps
    // from it, or replaces it with one it looks up.
    enum class TPositionUse { Kept, Replaced };
    // At the start of every operation: when other cursors changed the
    // table (or, for a shared cursor, other users changed its files), the
    // range and the position are found again. A position a removal left
    // unsettled is found now unless the operation replaces it.
    void SyncWithTable(TPositionUse use = TPositionUse::Kept);
    // Finds the entry that followed a removed one, when still unsettled.
    void SettlePosition();
    // After this cursor changed the table.
    void NoteOwnEdit();
    void LoadTableIndexes();
    void RebuildRecordStates();
    std::unique_ptr<TCursorOrder> MakeOrder(int index);
    bool UsesRecordNumberOrder(int index) const;
    TRecordNumberOrder* RecordOrder() const;
    const TTableIndex* FindTableIndex(int number) const;

    // Navigation (cursor_navigation.cpp).
    void ResetRange();
    void ComputeRangeBounds();
    std::optional<TOrderEntry> FirstOfRange();
    std::optional<TOrderEntry> LastOfRange();
    // Stands on the entry and loads its record; crack flags follow the
    // entry's place against the range. No entry: nowhere (both flags).
    void StandOn(std::optional<TOrderEntry> entry);
    void StandNowhere();
    // Before the first (-1) or after the last (+1) entry of the range, with
    // no entry to stand on (a step back in starts at the range's edge).
    void MoveOutside(int direction);
    int ReadStep(std::span<std::uint8_t> buffer, int direction);
    bool OnRecord() const { return entry_.has_value() && !beforeFirst_ && !afterLast_; }
    void Step(int direction);
    int ReadInto(std::span<std::uint8_t> buffer, int code);
    // Finds `key`: true on an exact match; with `nearest` the cursor then
    // stands on the first entry above the key when there is none.
    bool Locate(std::span<const std::uint8_t> key, bool nearest);
    // After the order or the range changed: the current record found again,
    // crack states kept.
    void FindCurrentAgain();
    void FetchImage(std::int32_t recordNumber, std::span<std::uint8_t> out);

    // Edits (cursor_edit.cpp).
    // The checks every insert and update starts with; the image cut to the
    // record size.
    std::span<std::uint8_t> BeginRecordChange(std::span<std::uint8_t> image);
    void CheckRecord(std::span<const std::uint8_t> image) const;
    // The value after the header's last one, wrapping from 2147483647 to 1,
    // and passing over values some slot holds already: a last value that
    // lags behind the records (damage, or the wrap) must not make every
    // insert fail on the taken value. While the last value is known to be
    // the largest, no lookup is needed.
    std::int32_t NextFreeAutoIncValue() const;
    void CheckUniqueKeys(std::span<const std::uint8_t> image,
                         std::span<const std::uint8_t> old) const;
    // Slots of the data file, pinned; a fetch that keeps meeting changes by
    // others gives up with 8708.
    TRecordPin FetchPinned(std::int32_t recordNumber);
    TRecordPin AllocatePinned();
    std::vector<BlobSlot> BlobSlotsOf(std::span<const std::uint8_t> record) const;
    void PostBlobs(std::span<std::uint8_t> image, TRecord& stored,
                   std::span<const BlobSlot> previous);
    void UnlockIfLocked(std::int32_t number);
    TIndexTree TreeOf(int indexNumber) const;
    void ReplaceRecordStateKey(std::span<const std::uint8_t> oldKey,
                               std::span<const std::uint8_t> newKey, std::int32_t number);
    void FlushIfShared(bool forceIndexHeader);
    void AfterEdit(std::span<const std::uint8_t> key, bool reposition);
    void TakeWriteLock();
    void ReleaseWriteLock();

    // Blobs (cursor_blob.cpp).
    // The blob field with this number, on an open cursor and an image of
    // the record's size; nullptr for any other field.
    const FieldDescriptor* BlobFieldFor(std::int32_t fieldNumber,
                                        std::span<const std::uint8_t> image) const;
    // Records a returned code's context so that raising it later names the
    // table and the field.
    int Returned(int code, std::string_view field) const;

    TDataDirectory& directory_;
    std::string tableName_;
    TCursorOptions options_;
    TDataTable* table_ = nullptr;
    // A clone shares the table of the cursor it was made from.
    bool joining_ = false;
    TLocalMoment (*clock_)() = &CurrentLocalMoment;

    std::vector<FieldDescriptor> fields_;
    std::int32_t recordSize_ = 0;
    bool hasRecordChecks_ = false;
    std::vector<TTableIndex> indexes_;

    int currentIndex_ = 0;
    std::unique_ptr<TCursorOrder> order_;
    TCursorRange range_;
    // None when nowhere, and in a crack that MoveOutside made.
    std::optional<TOrderEntry> entry_;
    bool beforeFirst_ = true;
    bool afterLast_ = true;
    std::vector<std::uint8_t> record_;
    bool resyncPending_ = false;
    // After a removal the entry and the record are still the removed
    // one's; the cursor stands on the first entry at or above its key. That
    // is looked up when something needs it, which a seek straight after
    // the removal (deleting record after record by key) never does.
    bool positionUnsettled_ = false;
    // The table's edit count as this cursor last found its way.
    std::uint64_t seenEdits_ = 0;
    bool writeLocked_ = false;

    std::unique_ptr<TCursorBlobs> blobs_;
};

}  // namespace qm::engine
