/*
 * Runs every edit as one sequence: validate the caller's image, take the table's write lock, alter
 * keys, record slot and blob chains inside a TTableChange, commit, then bring the cursor's own
 * state up to date. The image is read and written: after an insert or update it holds the stored
 * bytes, with blob references in place of handles. `record_` is the old image that key removal and
 * change detection rely on, so it must match the stored record before a key is touched. After the
 * commit the range bounds are recomputed before any search for the position, because positions are
 * judged against them. EraseAllRecords skips this sequence and needs exclusive use instead.
 */
#include <algorithm>
#include <limits>

#include "engine/byte_order.h"
#include "engine/cursor_blobs.h"
#include "engine/data_cursor.h"
#include "engine/default_values.h"
#include "engine/engine_error_codes.h"
#include "engine/field_codec.h"
#include "engine/record_checks.h"
#include "engine/record_number_order.h"
#include "engine/scope_exit.h"
#include "engine/table_change.h"

// Changing the table through the cursor: new records, updates, deletes and
// emptying, each keeping the data file, every index and the blob file in
// step. An insert, update or delete that fails part-way leaves the table as
// it found it (TTableChange).

namespace qm::engine {
namespace {

// A fetch that keeps being told of changes by others gives up after this
// many tries rather than trying for ever.
constexpr int kFetchAttempts = 64;

// The largest auto-increment value the record-state index holds, of active
// and of deleted records (whose keys sort after all active ones); the least
// value when it holds none.
std::int32_t LargestAutoIncValue(TIndexTree& states) {
    // Keys sort by status first and value second, so two lookups suffice instead of a scan. With
    // active values 3 and 7 and a deleted 5, the first lookup yields 7, the second 5, and the
    // result is 7.
    std::int32_t largest = std::numeric_limits<std::int32_t>::min();
    // The status test drops a key of the wrong group: with no deleted records the last key of the
    // index is an active one, and the second lookup must not count it as deleted.
    const auto take = [&largest](const TKeyPosition& at, std::uint8_t status) {
        if (at.Leaf && at.Position >= 1 && at.Position <= at.Leaf->Count() &&
            at.Leaf->Key(at.Position)[0] == status)
            largest = std::max(largest, RecordStateKeyValue(at.Leaf->Key(at.Position)));
    };
    // The least possible deleted key marks the border between the groups, so the position found
    // for it leads to the last active key.
    const auto firstDeleted =
        RecordStateKey(kRecordDeleted, std::numeric_limits<std::int32_t>::min());
    take(states.FindKey(firstDeleted.data(), TKeySearch::InsertionPoint), kRecordActive);
    take(states.FindOrdinal(states.KeyCount()), kRecordDeleted);
    return largest;
}

void PutAutoIncValue(std::span<std::uint8_t> image, std::int32_t value) {
    PutLittleEndian(image.data() + RecordHeader::kAutoIncAt, value);
}

}  // namespace

// Callers keep the returned pin in scope for as long as they use the record. Raises kRecordChanged
// when every attempt asks for a retry.
TRecordPin TDataCursor::FetchPinned(std::int32_t recordNumber) {
    TDataFile& data = table_->DataFile();
    for (int attempt = 0; attempt < kFetchAttempts; ++attempt) {
        const FetchResult fetched =
            data.FetchRecord(this, recordNumber, FetchDirection::Forward, false, false);
        if (!fetched.Retry())
            return TRecordPin(data, *fetched.Record);
    }
    Raise(kRecordChanged);
}

// The slot handed out may be that of a deleted record, which InsertNewRecord has to tell from a
// fresh one before it initialises the slot.
TRecordPin TDataCursor::AllocatePinned() {
    TDataFile& data = table_->DataFile();
    for (int attempt = 0; attempt < kFetchAttempts; ++attempt) {
        const FetchResult allocated = data.AllocateRecord(this);
        if (!allocated.Retry())
            return TRecordPin(data, *allocated.Record);
    }
    Raise(kRecordChanged);
}

// Each call builds a new tree object over the table's one index file, with the key order taken
// from that index's descriptor.
TIndexTree TDataCursor::TreeOf(int indexNumber) const {
    TIndexFile& file = table_->IndexFile();
    return TIndexTree(file, indexNumber, KeyOrderFor(file.Descriptor(indexNumber)));
}

void TDataCursor::RequireCurrentRecord() const {
    if (!OnRecord())
        Raise(kNoCurrentRecord);
}

// Takes do not nest: a second one is a no-op and the first release gives the lock up. The flag is
// set after the lock call returns, so a lock that could not be had is never released.
void TDataCursor::TakeWriteLock() {
    if (options_.Exclusive || table_->Exclusive() || writeLocked_)
        return;
    table_->LockTableWrite();
    writeLocked_ = true;
}

// The flag is cleared before the unlock call, so a failure there cannot lead to a second unlock.
void TDataCursor::ReleaseWriteLock() {
    if (!writeLocked_)
        return;
    writeLocked_ = false;
    table_->UnlockTableWrite();
}

void TDataCursor::UnlockIfLocked(std::int32_t number) {
    if (table_->RecordLocked(number))
        table_->UnlockRecord(number);
}

void TDataCursor::CheckRecord(std::span<const std::uint8_t> image) const {
    if (!hasRecordChecks_)
        return;
    if (const auto failure = FindRecordCheckFailure(fields_, image, clock_))
        RaiseNamed(failure->Code, failure->FieldName, "");
}

// An empty `old` means a new record, whose key is looked up in every unique index. For an update,
// an unchanged key is skipped because the index already holds it for this very record: changing
// the name of the record with key 5 would otherwise find 5 and report a violation.
void TDataCursor::CheckUniqueKeys(std::span<const std::uint8_t> image,
                                  std::span<const std::uint8_t> old) const {
    for (const TTableIndex& index : indexes_) {
        if (!index.Descriptor.Unique)
            continue;
        const TKeyImage key(index.Keys, image);
        if (!old.empty() && key == TKeyImage(index.Keys, old))
            continue;
        if (TreeOf(index.Number).FindKey(key.Data(), TKeySearch::Exact).Matched)
            RaiseNamed(kKeyViolation, "", index.Descriptor.Name);
    }
}

// Gives one slot per blob field in field order, the layout TCursorBlobs::Post expects of
// `previous`. Take it before new field areas are copied in, since that overwrites the slots.
std::vector<BlobSlot> TDataCursor::BlobSlotsOf(std::span<const std::uint8_t> record) const {
    std::vector<BlobSlot> slots;
    for (const FieldDescriptor& field : fields_) {
        if (field.Type == kFieldBlob)
            slots.push_back(ReadBlobSlot(field, record));
    }
    return slots;
}

// Stamps are drawn through the callback, so the data file's counter moves when Post asks for one
// and not on every post.
void TDataCursor::PostBlobs(std::span<std::uint8_t> image, TRecord& stored,
                            std::span<const BlobSlot> previous) {
    if (!blobs_)
        return;
    TDataFile& data = table_->DataFile();
    blobs_->Post(fields_, image, stored, previous, [&data] { return data.NextBlobStamp(); });
}

// Both keys belong to the same record number: the slot keeps its entry in the state index and
// merely changes status or value.
void TDataCursor::ReplaceRecordStateKey(std::span<const std::uint8_t> oldKey,
                                        std::span<const std::uint8_t> newKey, std::int32_t number) {
    TIndexTree states = TreeOf(kRecordStateIndex);
    states.DeleteKey(oldKey.data(), number);
    states.InsertKey(newKey.data(), number);
}

// With exclusive use nobody else is waiting to see the change, so the flush is left out. Callers
// force the index header when keys were added or removed.
void TDataCursor::FlushIfShared(bool forceIndexHeader) {
    if (!options_.Exclusive && !table_->Exclusive() && !table_->ReadOnly())
        table_->FlushTableFiles(false, true, forceIndexHeader);
}

// The new count is taken as seen at once, so the cursor does not mistake its own edit for one it
// still has to catch up with.
void TDataCursor::NoteOwnEdit() {
    table_->CountEdit();
    seenEdits_ = table_->EditCount();
}

// The bounds come first because StandOn sets the crack flags by comparing ordinals with them.
// Without `reposition` the cursor looks for its former place again, whose ordinal may have
// shifted.
void TDataCursor::AfterEdit(std::span<const std::uint8_t> key, bool reposition) {
    NoteOwnEdit();
    ComputeRangeBounds();
    if (reposition)
        Locate(key, true);
    else
        FindCurrentAgain();
}

void TDataCursor::PrepareNewRecord(std::span<std::uint8_t> buffer) {
    RequireOpen();
    RequireImage(buffer);
    const auto image = buffer.first(static_cast<std::size_t>(recordSize_));
    std::fill(image.begin(), image.end(), std::uint8_t{0});
    ApplyDefaultValues(fields_, image, clock_);
}

// Shared opening of insert and update. It returns the part of the image that is the record, and a
// foreign blob handle is refused here, before any lock is taken or anything is changed.
std::span<std::uint8_t> TDataCursor::BeginRecordChange(std::span<std::uint8_t> image) {
    RequireWritable();
    RequireImage(image);
    SyncWithTable();
    const auto record = image.first(static_cast<std::size_t>(recordSize_));
    if (blobs_)
        blobs_->CheckHandles(fields_, record);
    return record;
}

// Returns last + 1 when the counter is known to cover every value in the state index, and
// otherwise probes upwards for a gap. Nothing is reserved: the caller stores the value while it
// still holds the write lock.
std::int32_t TDataCursor::NextFreeAutoIncValue() const {
    TDataFile& data = table_->DataFile();
    const std::int32_t last = data.Header().LastAutoIncValue;
    constexpr std::int32_t kLargest = std::numeric_limits<std::int32_t>::max();
    TIndexTree states = TreeOf(kRecordStateIndex);
    // The comparison with the index is made when the data file has no answer yet, and the answer
    // is kept there for later inserts.
    if (!data.LastAutoIncCoversSlots().has_value())
        data.SetLastAutoIncCoversSlots(LargestAutoIncValue(states) <= last);
    if (*data.LastAutoIncCoversSlots() && last != kLargest)
        return last + 1;

    // Values of deleted records count as taken too, since their keys stay in the state index until
    // the slot is reused.
    const auto taken = [&states](std::int32_t value) {
        for (const std::uint8_t status : {kRecordActive, kRecordDeleted}) {
            if (states.FindKey(RecordStateKey(status, value).data(), TKeySearch::Exact).Matched)
                return true;
        }
        return false;
    };
    // Each value passed over is a key of the index, so a free one comes
    // within this many steps unless the tree lies about its keys.
    const std::int64_t steps = states.KeyCount() + 1;
    // With a last value of 10 and keys for 11 and 12, the third step returns 13. After the largest
    // 32-bit value the search wraps to 1.
    std::int32_t value = last;
    for (std::int64_t step = 0; step < steps; ++step) {
        value = value == kLargest ? 1 : value + 1;
        if (!taken(value))
            return value;
    }
    table_->IndexFile().RaiseIndexCorrupt();
}

// `keepAutoInc` asks for the number already in the image, and a kept value of 0 or less is
// replaced by a new one. The chosen number is written into the image before the keys are built
// from it.
void TDataCursor::InsertNewRecord(std::span<std::uint8_t> image, bool reposition,
                                  bool keepAutoInc) {
    const auto record = BeginRecordChange(image);
    // Locked before the number is chosen and uniqueness is checked, so both findings still hold
    // when the keys go in.
    TakeWriteLock();
    // Declared outside the change's block, so the change is committed or undone before the lock
    // goes.
    const TScopeExit releaseWrite([this] { ReleaseWriteLock(); });
    // Everything that can refuse the record runs before a slot is taken, so
    // a refused record changes nothing.
    CheckRecord(record);
    const std::int32_t kept =
        GetLittleEndian<std::int32_t>(record.data() + RecordHeader::kAutoIncAt);
    keepAutoInc = keepAutoInc && kept > 0;
    const std::int32_t autoInc = keepAutoInc ? kept : NextFreeAutoIncValue();
    PutAutoIncValue(record, autoInc);
    CheckUniqueKeys(record, {});

    std::vector<std::uint8_t> stored;
    std::int32_t number = 0;
    {
        TTableChange change(*table_);
        const TRecordPin slot = AllocatePinned();
        number = slot->RecordNumber();
        table_->LockRecord(number);
        const TScopeExit unlock([this, number] { UnlockIfLocked(number); });
        const bool reused = slot->IsDeleted();
        // Must be read before InitAsNew overwrites the header, as a reused slot's old state key is
        // removed by this value.
        const auto oldState = BuildRecordStateKey(slot->Image());
        for (const TTableIndex& index : indexes_)
            TreeOf(index.Number).InsertKey(TKeyImage(index.Keys, record).Data(), number);
        slot->InitAsNew(false);
        slot->CopyFieldAreasFrom(record);
        slot->SetAutoIncValue(autoInc);
        // A record put back under its old value leaves the counter alone.
        if (!keepAutoInc || autoInc > table_->DataFile().Header().LastAutoIncValue)
            table_->DataFile().SetLastAutoIncValue(autoInc);
        // Built after the status and number are set, since the key is made of both. A reused slot
        // 7 with deleted value 4 that becomes value 9 swaps (deleted, 4) for (active, 9); a fresh
        // slot has no key to swap.
        const auto newState = BuildRecordStateKey(slot->Image());
        if (reused)
            ReplaceRecordStateKey(oldState, newState, number);
        else
            TreeOf(kRecordStateIndex).InsertKey(newState.data(), number);
        table_->IndexFile().AddIndexRecord();
        // A new record has no stored values, hence the empty `previous`. Post needs the field
        // areas in place first.
        PostBlobs(record, *slot, {});
        slot->MarkDirty();
        // Copied after the blobs are posted, so it holds the final references, and while the slot
        // is pinned, as the slot is out of reach after the block.
        const auto saved = slot->Image().first(record.size());
        stored.assign(saved.begin(), saved.end());
        change.Commit();
    }
    std::copy(stored.begin(), stored.end(), record.begin());
    // The record-number order holds its own entries and must know the new one before AfterEdit
    // counts and searches them.
    if (TRecordNumberOrder* order = RecordOrder())
        order->AddRecord(number);
    FlushIfShared(true);
    AfterEdit(order_->KeyOf(stored, number), reposition);
}

void TDataCursor::UpdateCurrentRecord(std::span<std::uint8_t> image, bool reposition, bool unlock) {
    const auto record = BeginRecordChange(image);
    RequireCurrentRecord();
    TakeWriteLock();
    const TScopeExit releaseWrite([this] { ReleaseWriteLock(); });
    CheckRecord(record);
    const std::int32_t number = entry_->RecordNumber;
    bool keyChanged = false;
    bool orderChanged = false;
    {
        TTableChange change(*table_);
        const TRecordPin stored = FetchPinned(number);
        // The stored record must still be the one the cursor read: another
        // cursor on the table may have changed or deleted it since.
        if (stored->IsDeleted() || !stored->SameImage(record_))
            Raise(kRecordChanged);
        // An update cannot alter the auto-increment value: whatever the caller's image holds is
        // replaced by the stored number.
        PutAutoIncValue(record, stored->AutoIncValue());
        CheckUniqueKeys(record, record_);
        // Indexes whose key is unchanged are left alone. Old keys come from `record_`, which was
        // just shown to equal the stored record.
        for (const TTableIndex& index : indexes_) {
            const TKeyImage newKey(index.Keys, record);
            const TKeyImage oldKey(index.Keys, record_);
            if (newKey == oldKey)
                continue;
            TIndexTree tree = TreeOf(index.Number);
            tree.DeleteKey(oldKey.Data(), number);
            tree.InsertKey(newKey.Data(), number);
            keyChanged = true;
            orderChanged = orderChanged || index.Number == currentIndex_;
        }
        // Has to precede the copy below, which overwrites the slots and with them the references
        // to the existing chains.
        const std::vector<BlobSlot> previous = BlobSlotsOf(stored->Image());
        stored->CopyFieldAreasFrom(record);
        PostBlobs(record, *stored, previous);
        stored->MarkDirty();
        const auto updated = stored->Image().first(record.size());
        std::copy(updated.begin(), updated.end(), record_.begin());
        change.Commit();
    }
    std::copy(record_.begin(), record_.end(), record.begin());
    FlushIfShared(keyChanged);
    // In an order by name, changing the name may move the entry, while changing a field outside
    // that key does not.
    if (orderChanged) {
        AfterEdit(order_->KeyOf(record_, number), reposition);
    } else {
        // The order's tree is as it was, and with it the cursor's entry and
        // range; the record read is the one just written.
        NoteOwnEdit();
    }
    // Reached after success alone: an update that raises leaves the caller's record lock in place.
    if (unlock)
        UnlockIfLocked(number);
}

void TDataCursor::RemoveCurrentRecord(std::span<const std::uint8_t> image) {
    RequireWritable();
    RequireImage(image);
    SyncWithTable();
    RequireCurrentRecord();
    TakeWriteLock();
    const TScopeExit releaseWrite([this] { ReleaseWriteLock(); });
    const std::int32_t number = entry_->RecordNumber;
    {
        TTableChange change(*table_);
        const TRecordPin stored = FetchPinned(number);
        // Where others can change the table, the caller's image must match as well, so a record is
        // not deleted on the strength of outdated contents.
        if (stored->IsDeleted() || !stored->SameImage(record_) ||
            (ChecksForChanges() && !stored->SameImage(image.first(record_.size())))) {
            Raise(kRecordChanged);
        }
        table_->LockRecord(number);
        const TScopeExit unlock([this, number] { UnlockIfLocked(number); });
        // The values' blocks come in while the keys go.
        if (blobs_)
            blobs_->PrefetchStored(fields_, *stored);
        // All leaves are asked for before the first key is removed, so the requests for later
        // trees are already out while earlier ones are worked on.
        for (const TTableIndex& index : indexes_)
            TreeOf(index.Number).PrefetchHintedLeaf(number);
        TreeOf(kRecordStateIndex).PrefetchHintedLeaf(number);
        for (const TTableIndex& index : indexes_)
            TreeOf(index.Number).DeleteKey(TKeyImage(index.Keys, record_).Data(), number);
        // Byte 0 of the key is the status and the value stays: (active, 12) becomes (deleted, 12),
        // which keeps 12 taken for NextFreeAutoIncValue.
        const auto activeState = BuildRecordStateKey(stored->Image());
        auto deletedState = activeState;
        deletedState[0] = kRecordDeleted;
        ReplaceRecordStateKey(activeState, deletedState, number);
        table_->IndexFile().SubtractIndexRecord();
        // The chains are freed while the slot still holds their references, ahead of giving up the
        // slot itself.
        if (blobs_)
            blobs_->FreeStored(fields_, *stored);
        table_->DataFile().DeleteRecordSlot(*stored);
        change.Commit();
    }
    if (TRecordNumberOrder* order = RecordOrder())
        order->RemoveRecord(number);
    FlushIfShared(true);
    // `entry_` and `record_` keep describing the removed record until the position is settled,
    // because FindCurrentAgain builds its search key from them.
    NoteOwnEdit();
    ComputeRangeBounds();
    // The cursor stands on the record that followed the removed one, or
    // after the last: found by the removed key once something asks.
    positionUnsettled_ = true;
}

// Number 0 means the current record. The position is settled first, as `entry_` may still name a
// record just removed; with no entry nothing is unlocked.
void TDataCursor::UnlockRecord(std::int32_t number) {
    RequireOpen();
    if (number == 0)
        SettlePosition();
    const std::int32_t target = number != 0 ? number : (entry_ ? entry_->RecordNumber : 0);
    if (target != 0)
        table_->UnlockRecord(target);
}

// Exclusive use is checked before write access, so a shared read-only cursor gets kNeedExclusive.
// Open blob values are dropped before the files they belong to are emptied.
void TDataCursor::EraseAllRecords() {
    RequireOpen();
    if (!options_.Exclusive && !table_->Exclusive())
        Raise(kNeedExclusive);
    if (ReadOnly())
        Raise(kAccessDenied);
    if (blobs_)
        blobs_->CloseAll();
    table_->ClearTableFiles();
    NoteOwnEdit();
    if (TRecordNumberOrder* order = RecordOrder())
        order->Clear();
    ComputeRangeBounds();
    MoveOutside(-1);
}

}  // namespace qm::engine
