/*
 * Tracks where the cursor stands through four pieces of state: the current entry, two crack flags,
 * the range's first and last ordinals, and the bytes of the record read. Public calls generally
 * check that the cursor is open, catch up with the table, and then move by way of StandOn,
 * MoveOutside or Step, which set the entry and flags together. Both flags set means no position at
 * all, one flag means outside the range on that side, and none means on a record. Range bounds
 * must be current before any of these run, since the flags come from comparing ordinals with them.
 */
#include <algorithm>

#include "engine/data_cursor.h"
#include "engine/engine_error_codes.h"
#include "engine/index_key.h"
#include "engine/record_number_order.h"

// Moving through the current order: crack states, ranges, positions,
// key searches and bookmarks.

namespace qm::engine {

// Leaves the ordinals to the caller, who has to run ComputeRangeBounds next.
void TDataCursor::ResetRange() {
    range_.Clear(order_->KeyLength());
}

// Turns the key bounds into ordinals. With keys 10, 20, 30 and 40 and a range of 15 to 30, the
// first key not below 15 has ordinal 2 and the last not above 30 has ordinal 3. Without a range,
// five records give 1 to 5.
void TDataCursor::ComputeRangeBounds() {
    if (!range_.Active()) {
        const std::int64_t count = RecordOrder() != nullptr
                                       ? order_->EntryCount()
                                       : table_->IndexFile().IndexRecordCount();
        range_.SetOrdinals(1, count);
        return;
    }
    const std::size_t length = order_->KeyLength();
    // Crossed bounds can hold no key, so the range is made empty without searching.
    if (order_->Compare(range_.StartKey().data(), range_.EndKey().data(), length) > 0) {
        range_.SetOrdinals(0, 0);
        return;
    }
    const TFoundEntry first = order_->FindNotBelow(range_.StartKey());
    range_.SetOrdinals(first.Entry ? first.Entry->Ordinal : 0,
                       order_->LastOrdinalNotAbove(range_.EndKey()));
}

// The empty result for an empty range can go straight to StandOn, which turns it into standing
// nowhere.
std::optional<TOrderEntry> TDataCursor::FirstOfRange() {
    if (range_.Count() == 0)
        return std::nullopt;
    return order_->EntryAt(range_.StartOrdinal());
}

std::optional<TOrderEntry> TDataCursor::LastOfRange() {
    if (range_.Count() == 0)
        return std::nullopt;
    return order_->EntryAt(range_.EndOrdinal());
}

// A record number outside the data file's slots can only come from a bad index entry, hence
// kIndexCorrupt.
void TDataCursor::FetchImage(std::int32_t recordNumber, std::span<std::uint8_t> out) {
    TDataFile& data = table_->DataFile();
    if (recordNumber < 1 || recordNumber > data.SlotCount())
        Raise(kIndexCorrupt);
    const auto image = out.first(static_cast<std::size_t>(recordSize_));
    if (ChecksForChanges()) {
        const TRecordPin record = FetchPinned(recordNumber);
        const auto stored = record->Image().first(image.size());
        std::copy(stored.begin(), stored.end(), image.begin());
    } else {
        // Nobody else changes the table, so reading passes the record cache
        // by: a scan then copies each record once and evicts nothing.
        data.ReadRecordImage(recordNumber, image);
    }
    // The status is looked at after the copy, so `out` has already been overwritten when a deleted
    // record raises kRecordChanged.
    RecordHeader header;
    header.DecodeFrom(image);
    if (header.Status == kRecordDeleted)
        Raise(kRecordChanged);
}

// The entry may lie outside the range, and then the flags say so: with a range of ordinals 2 to 3,
// standing on ordinal 4 sets `afterLast_` although an entry is held.
void TDataCursor::StandOn(std::optional<TOrderEntry> entry) {
    if (!entry) {
        StandNowhere();
        return;
    }
    positionUnsettled_ = false;
    entry_ = std::move(entry);
    beforeFirst_ = entry_->Ordinal < range_.StartOrdinal();
    afterLast_ = entry_->Ordinal > range_.EndOrdinal();
    FetchImage(entry_->RecordNumber, record_);
}

// With both flags set, ReadCurrent reports kNoCurrentRecord and a step in either direction tries
// to enter the range at its edge.
void TDataCursor::StandNowhere() {
    positionUnsettled_ = false;
    entry_.reset();
    beforeFirst_ = afterLast_ = true;
    std::fill(record_.begin(), record_.end(), std::uint8_t{0});
}

// Needs a current entry and does not load its record, which ReadStep does afterwards. The entry
// may end up just beyond the range: from ordinal 3 in a range of 2 to 3, a step forward holds
// ordinal 4 with `afterLast_` set.
void TDataCursor::Step(int direction) {
    std::optional<TOrderEntry> next = order_->Neighbour(*entry_, direction);
    if (!next) {
        // The end of the order: the cursor stays on its entry.
        beforeFirst_ = direction < 0;
        afterLast_ = direction > 0;
        return;
    }
    entry_ = std::move(next);
    beforeFirst_ = direction < 0 && entry_->Ordinal < range_.StartOrdinal();
    afterLast_ = direction > 0 && entry_->Ordinal > range_.EndOrdinal();
}

// Clears the entry, so code that follows must look at the flags before using it. An empty range
// has no sides and ends in StandNowhere.
void TDataCursor::MoveOutside(int direction) {
    if (range_.Count() == 0) {
        StandNowhere();
        return;
    }
    // Nothing reads the entry beside the range or its record (a crack reads
    // as zeros), so neither is looked up: an edit or a range change leaves a
    // cracked cursor without a descent.
    positionUnsettled_ = false;
    entry_.reset();
    beforeFirst_ = direction < 0;
    afterLast_ = direction > 0;
    std::fill(record_.begin(), record_.end(), std::uint8_t{0});
}

void TDataCursor::GoBeforeFirst() {
    RequireOpen();
    SyncWithTable(TPositionUse::Replaced);
    MoveOutside(-1);
}

void TDataCursor::GoAfterLast() {
    RequireOpen();
    SyncWithTable(TPositionUse::Replaced);
    MoveOutside(+1);
}

// The flags can be out of date after a delete, which puts off finding the new position until
// something asks.
bool TDataCursor::BeforeFirst() {
    SettlePosition();
    return beforeFirst_;
}

bool TDataCursor::AfterLast() {
    SettlePosition();
    return afterLast_;
}

// The search ends in StandOn, StandNowhere or MoveOutside, each of which clears the flag, so it is
// made once per delete.
void TDataCursor::SettlePosition() {
    if (positionUnsettled_)
        FindCurrentAgain();
}

// Any code but 0 blanks the caller's record area, so no bytes of an earlier record are taken for a
// result. The code is passed through for callers to return.
int TDataCursor::ReadInto(std::span<std::uint8_t> buffer, int code) {
    const auto out = buffer.first(static_cast<std::size_t>(recordSize_));
    if (code == 0)
        std::copy(record_.begin(), record_.end(), out.begin());
    else
        std::fill(out.begin(), out.end(), std::uint8_t{0});
    return code;
}

int TDataCursor::ReadCurrent(std::span<std::uint8_t> buffer, bool lock) {
    RequireOpen();
    RequireImage(buffer);
    SyncWithTable();
    // Both flags have to be tested together first, or a cursor without a position would be
    // reported as at the beginning.
    if (beforeFirst_ && afterLast_)
        return ReadInto(buffer, kNoCurrentRecord);
    if (beforeFirst_)
        return ReadInto(buffer, kBeginOfFile);
    if (afterLast_)
        return ReadInto(buffer, kEndOfFile);
    const std::int32_t number = entry_->RecordNumber;
    // Locked before the fetch, so the bytes compared and returned are those read under the lock.
    if (lock)
        table_->LockRecord(number);
    // Where nobody else changes the table, the record buffer is the stored
    // record: every edit, and anything that replaces the table's files,
    // counts as an edit, after which the cursor has found its record again.
    if (lock || ChecksForChanges())
        FetchImage(number, record_);
    // When locking in a shared table the buffer is input as well: it must hold the record as the
    // caller last saw it. On a difference the lock is given back and the buffer is left as it was.
    if (lock && ChecksForChanges() && !std::equal(record_.begin(), record_.end(), buffer.begin())) {
        UnlockIfLocked(number);
        Raise(kRecordChanged);
    }
    return ReadInto(buffer, 0);
}

int TDataCursor::ReadNext(std::span<std::uint8_t> buffer) {
    return ReadStep(buffer, +1);
}

int TDataCursor::ReadPrior(std::span<std::uint8_t> buffer) {
    return ReadStep(buffer, -1);
}

// A cursor outside the range on the side it comes from enters at the near edge, and one already
// past the far edge gets the end code again. In the remaining case both flags are clear, so Step
// has its entry.
int TDataCursor::ReadStep(std::span<std::uint8_t> buffer, int direction) {
    RequireOpen();
    RequireImage(buffer);
    SyncWithTable();
    const bool forward = direction > 0;
    const int endCode = forward ? kEndOfFile : kBeginOfFile;
    if ((beforeFirst_ && afterLast_) || (forward ? beforeFirst_ : afterLast_)) {
        // From outside the range the first step enters it at its edge.
        StandOn(forward ? FirstOfRange() : LastOfRange());
        return ReadInto(buffer, OnRecord() ? 0 : endCode);
    }
    if (forward ? afterLast_ : beforeFirst_)
        return ReadInto(buffer, endCode);
    Step(direction);
    // This also loads a neighbour beyond the range, but the caller then receives zeros and the end
    // code.
    FetchImage(entry_->RecordNumber, record_);
    return ReadInto(buffer, OnRecord() ? 0 : endCode);
}

std::int64_t TDataCursor::CountRecords() {
    RequireOpen();
    SyncWithTable();
    return range_.Count();
}

std::int64_t TDataCursor::RecordPosition() {
    RequireOpen();
    SyncWithTable();
    if (!OnRecord())
        return 0;
    // Counts from 1 within the range: ordinal 7 in a range starting at 5 is position 3.
    return entry_->Ordinal - range_.StartOrdinal() + 1;
}

// Position 3 in a range starting at ordinal 5 is ordinal 7. A position out of bounds stands on the
// nearest edge and marks it as passed: with five records, 0 gives the first entry with
// `beforeFirst_`, and 9 the last with `afterLast_`.
int TDataCursor::GoToPosition(std::int64_t n, std::span<std::uint8_t> buffer) {
    RequireOpen();
    RequireImage(buffer);
    SyncWithTable(TPositionUse::Replaced);
    const std::int64_t count = range_.Count();
    if (n < 1 || n > count) {
        StandOn(n < 1 ? FirstOfRange() : LastOfRange());
        // Set after StandOn, which derives the flags from the ordinals and would clear them for an
        // entry inside the range.
        if (entry_) {
            beforeFirst_ = n < 1;
            afterLast_ = n >= 1;
        }
        return ReadInto(buffer, n < 1 ? kBeginOfFile : kEndOfFile);
    }
    std::optional<TOrderEntry> entry = order_->EntryAt(range_.StartOrdinal() + n - 1);
    if (!entry)
        Raise(kIndexCorrupt);
    StandOn(std::move(entry));
    return ReadInto(buffer, 0);
}

// Returns true for an exact match alone. A key beyond the range's bounds moves the cursor to that
// edge whatever `nearest` says, while a miss within them leaves the position alone unless
// `nearest` is set.
bool TDataCursor::Locate(std::span<const std::uint8_t> key, bool nearest) {
    const std::size_t length = order_->KeyLength();
    if (range_.Count() == 0) {
        StandNowhere();
        return false;
    }
    if (range_.Active()) {
        if (order_->Compare(key.data(), range_.StartKey().data(), length) < 0) {
            StandOn(FirstOfRange());
            return false;
        }
        if (order_->Compare(key.data(), range_.EndKey().data(), length) > 0) {
            StandOn(LastOfRange());
            return false;
        }
    }
    TFoundEntry found = order_->FindNotBelow(key);
    if (found.Matched) {
        StandOn(std::move(found.Entry));
        return true;
    }
    if (!nearest)
        return false;
    if (!found.Entry) {
        StandOn(LastOfRange());
        afterLast_ = entry_.has_value();
        beforeFirst_ = !entry_.has_value();
        return false;
    }
    // The next entry can lie past the range: with keys 10, 20 and 40 and a range of 10 to 30,
    // looking for 25 finds 40, and StandOn sets `afterLast_`.
    StandOn(std::move(found.Entry));
    return false;
}

// Builds the key from the record last read, so if that record is gone the search lands on the one
// that followed it. A cursor with both flags set goes before the first record, which gives it a
// place again once the range has records.
void TDataCursor::FindCurrentAgain() {
    if (beforeFirst_) {
        MoveOutside(-1);
    } else if (afterLast_) {
        MoveOutside(+1);
    } else {
        Locate(order_->KeyOf(record_, entry_->RecordNumber), true);
    }
}

// Searches by whole or leading fields, plus an optional part of the next one. With neither count
// given, all fields are used. Apart from a whole key on a unique index, the cursor moves even when
// the result is false, and `nearest` has no say.
bool TDataCursor::SeekKey(const TKeySource& source, int fieldCount, int partialLength,
                          bool nearest) {
    RequireOpen();
    SyncWithTable(TPositionUse::Replaced);
    const TTableIndex* index = FindTableIndex(currentIndex_);
    if (index == nullptr || RecordOrder() != nullptr)
        return false;
    const KeyDefinition& keys = index->Keys;
    std::vector<std::uint8_t> key = SourceKey(keys, source);
    const std::size_t fields = keys.Fields.size();
    const std::size_t partial = static_cast<std::size_t>(std::max(partialLength, 0));
    std::size_t named = static_cast<std::size_t>(std::max(fieldCount, 0));
    if (named == 0 && partial == 0)
        named = fields;
    if (named >= fields && partial == 0 && keys.Unique)
        return Locate(key, nearest);
    // With leading parts of 5 bytes and a partial length of 3, the first 9 bytes are compared,
    // never more than the key holds.
    const std::size_t compared =
        std::min(keys.KeyLength, LeadingPartsLength(keys, named) + (partial > 0 ? partial + 1 : 0));
    // The rest of the key is filled with what sorts first in the index's direction, so the search
    // lands on the first entry sharing the compared bytes.
    if (keys.Descending)
        PadKeyHigh(key, compared);
    else
        PadKeyLow(key, compared);
    Locate(key, true);
    return OnRecord() && order_->Compare(entry_->Key.data(), key.data(), compared) == 0;
}

std::vector<std::uint8_t> TDataCursor::CurrentBookmark() {
    RequireOpen();
    SettlePosition();
    if (!OnRecord())
        return std::vector<std::uint8_t>(order_->KeyLength(), 0);
    return entry_->Key;
}

// A bookmark of another length is cut or filled with zeros to the key length. With `exact`, a
// bookmark whose entry is gone gives false, yet the cursor has moved to the nearest place.
bool TDataCursor::SeekBookmark(std::span<const std::uint8_t> bookmark, bool exact) {
    RequireOpen();
    SyncWithTable(TPositionUse::Replaced);
    std::vector<std::uint8_t> key(order_->KeyLength(), 0);
    std::copy_n(bookmark.begin(), std::min(bookmark.size(), key.size()), key.begin());
    const bool matched = Locate(key, true);
    return range_.Count() > 0 && (!exact || matched);
}

int TDataCursor::CompareBookmarkKeys(std::span<const std::uint8_t> a,
                                     std::span<const std::uint8_t> b) const {
    RequireOpen();
    const std::size_t length = std::min({a.size(), b.size(), order_->KeyLength()});
    return order_->Compare(a.data(), b.data(), length);
}

// Has no effect in record-number order. A current record outside the new range moves the cursor to
// the nearer edge: below the start it goes to the first record, above the end to the last.
void TDataCursor::ApplyKeyRange(const std::optional<TRangeBound>& start,
                                const std::optional<TRangeBound>& end) {
    RequireOpen();
    SyncWithTable();
    const TTableIndex* index = FindTableIndex(currentIndex_);
    if (index == nullptr || RecordOrder() != nullptr)
        return;
    range_.Set(RangeBoundKey(index->Keys, start, true), RangeBoundKey(index->Keys, end, false));
    ComputeRangeBounds();
    FindCurrentAgain();
}

void TDataCursor::ClearKeyRange() {
    RequireOpen();
    SyncWithTable();
    ResetRange();
    ComputeRangeBounds();
    FindCurrentAgain();
}

// The record-number order is built anew because it keeps its own entries, and this has to come
// before the bounds and position that are worked out from it.
void TDataCursor::RefreshPosition() {
    RequireOpen();
    if (ChecksForChanges())
        table_->CheckTableChanges();
    resyncPending_ = false;
    if (RecordOrder() != nullptr)
        order_ = MakeOrder(currentIndex_);
    ComputeRangeBounds();
    FindCurrentAgain();
}

}  // namespace qm::engine
