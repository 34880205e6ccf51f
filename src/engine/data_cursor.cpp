#include "engine/data_cursor.h"

#include <array>
#include <string>
#include <utility>

#include "engine/cursor_blobs.h"
#include "engine/data_directory.h"
#include "engine/engine_error.h"
#include "engine/engine_error_codes.h"
#include "engine/index_descriptor.h"
#include "engine/index_keys.h"
#include "engine/index_order.h"
#include "engine/record_checks.h"
#include "engine/record_number_order.h"
#include "engine/table_definition_check.h"
#include "engine/table_names.h"

namespace qm::engine {

TDataCursor::TDataCursor(TDataDirectory& directory) : directory_(directory) {}

TDataCursor::~TDataCursor() {
    try {
        DeactivateCursor();
    } catch (const EEngineError&) {
        // A destructor cannot report; the table's own close has done what
        // it could.
    }
}

void TDataCursor::Raise(std::uint16_t code) const {
    RaiseRecorded(code, tableName_, "", "", "");
}

void TDataCursor::RaiseNamed(std::uint16_t code, std::string_view field,
                             std::string_view index) const {
    RaiseRecorded(code, tableName_, field, "", index);
}

void TDataCursor::RequireOpen() const {
    if (!IsActive())
        Raise(kInvalidFileHandle);
}

void TDataCursor::RequireClosed() const {
    if (IsActive())
        Raise(kTableInUse);
}

void TDataCursor::RequireWritable() const {
    RequireOpen();
    if (ReadOnly())
        Raise(kAccessDenied);
}

void TDataCursor::RequireImage(std::span<const std::uint8_t> image) const {
    // A longer image passes; only one too short to hold a whole record is refused.
    if (image.size() < static_cast<std::size_t>(recordSize_))
        Raise(kDataCorrupt);
}

bool TDataCursor::ReadOnly() const {
    return options_.ReadOnly || (table_ != nullptr && table_->ReadOnly());
}

void TDataCursor::SetTableName(std::string_view name) {
    RequireClosed();
    tableName_ = TableNameOf(name);
}

void TDataCursor::SetOptions(TCursorOptions options) {
    RequireClosed();
    options_ = std::move(options);
}

bool TDataCursor::ChecksForChanges() const {
    // IsActive comes first because the later tests read table_. An exclusive or read-only cursor
    // never looks for changes by others.
    return IsActive() && !options_.Exclusive && !table_->Exclusive() && !ReadOnly();
}

bool TDataCursor::TableChangedByOthers() {
    if (!ChecksForChanges() || !table_->CheckTableChanges())
        return false;
    // The change is only noted here. The range and position are found again at the next
    // SyncWithTable, not in the middle of the operation that asked.
    resyncPending_ = true;
    return true;
}

void TDataCursor::SyncWithTable(TPositionUse use) {
    // Three signs call for a new lookup: a change noted earlier, an edit count that moved since
    // this cursor last looked, and changed files found by the check below.
    bool changed = resyncPending_ || table_->EditCount() != seenEdits_;
    if (ChecksForChanges() && table_->CheckTableChanges())
        changed = true;
    if (!changed) {
        // With nothing changed, only a position left open by a removal may need finding, and an
        // operation that replaces the position can skip even that.
        if (use == TPositionUse::Kept)
            SettlePosition();
        return;
    }
    resyncPending_ = false;
    seenEdits_ = table_->EditCount();
    // A record-number order is filled from the record-state index when it is made, so it has to be
    // made again after a change. An index order is kept.
    if (RecordOrder() != nullptr)
        order_ = MakeOrder(currentIndex_);
    // The bounds come first because the crack flags are judged against the range.
    ComputeRangeBounds();
    FindCurrentAgain();
}

void TDataCursor::ActivateCursor() {
    RequireClosed();
    TTableOpenOptions open;
    open.Name = tableName_;
    open.InMemory = options_.InMemory;
    open.Exclusive = options_.Exclusive;
    open.Temporary = options_.Temporary;
    open.Joining = joining_;
    open.PasswordRequest = options_.PasswordRequest;
    const TTableResult opened = directory_.OpenTableInDirectory(open);
    // The directory returns codes negated: -kAccessDenied is raised as kAccessDenied. A missing
    // table without a code counts as an invalid path.
    if (opened.Code < 0 || opened.Table == nullptr)
        Raise(static_cast<std::uint16_t>(opened.Code < 0 ? -opened.Code : kInvalidPath));
    // From here the cursor counts as open, so the helpers below may use the table, and any failure
    // must go through DeactivateCursor to give it back.
    table_ = opened.Table;
    seenEdits_ = table_->EditCount();
    try {
        const TDataFile& data = table_->DataFile();
        fields_ = data.Descriptors();
        recordSize_ = data.RecordSize();
        hasRecordChecks_ = HasRecordChecks(fields_);
        record_.assign(static_cast<std::size_t>(recordSize_), 0);
        if (table_->HasBlobFields())
            blobs_ = std::make_unique<TCursorBlobs>(table_->BlobFile(),
                                                    static_cast<TChangeCheck*>(this));
        LoadTableIndexes();
        // Only the sole user of the table rebuilds the states; a cursor that joins later finds a
        // use count above 1 and leaves them alone.
        if (table_->IndexRecreated() && table_->UseCount() == 1 && !ReadOnly())
            RebuildRecordStates();
        // Nowhere yet, so selecting the order leaves the cursor before the
        // first record.
        SelectIndex(options_.RecordNumberOrder ? kRecordNumberOrder : 0);
    } catch (...) {
        DeactivateCursor();
        throw;
    }
}

void TDataCursor::DeactivateCursor() {
    if (!IsActive())
        return;
    // The lock is released while table_ is still set, and the blobs, order and indexes go before
    // the table they were made from is closed.
    if (writeLocked_)
        ReleaseWriteLock();
    blobs_.reset();
    order_.reset();
    indexes_.clear();
    entry_.reset();
    // Both flags together mean the cursor stands nowhere, which is also how a new cursor starts.
    beforeFirst_ = afterLast_ = true;
    resyncPending_ = false;
    positionUnsettled_ = false;
    // table_ is cleared before the close, so the cursor is closed even when the close fails and
    // raises, and the destructor does not try a second time.
    TDataTable* table = std::exchange(table_, nullptr);
    const int code = directory_.CloseTableInDirectory(*table, true);
    if (code < 0)
        Raise(static_cast<std::uint16_t>(-code));
}

void TDataCursor::LoadTableIndexes() {
    indexes_.clear();
    const TIndexFile& file = table_->IndexFile();
    const auto add = [&](int number) {
        const TIndexDescriptor& descriptor = file.Descriptor(number);
        indexes_.push_back(
            TTableIndex{number, descriptor,
                        KeyDefinitionFor(descriptor, fields_, static_cast<std::size_t>(recordSize_),
                                         tableName_)});
    };
    // A table may lack a primary index; index 0 then has no entry here and UsesRecordNumberOrder
    // serves it by record number.
    if (table_->HasPrimaryIndex())
        add(kPrimaryIndex);
    for (int number = 1; number <= file.SecondaryIndexCount(); ++number)
        add(number);
}

const TDataCursor::TTableIndex* TDataCursor::FindTableIndex(int number) const {
    for (const TTableIndex& index : indexes_) {
        if (index.Number == number)
            return &index;
    }
    return nullptr;
}

// Puts a key for each slot, deleted or not, into the record-state index, but counts only the
// records not deleted. Ten slots with three deleted give ten keys and a record count of 7.
void TDataCursor::RebuildRecordStates() {
    TIndexFile& file = table_->IndexFile();
    TIndexTree states(file, kRecordStateIndex, KeyOrderFor(file.Descriptor(kRecordStateIndex)));
    std::int32_t active = 0;
    const std::int32_t slots = table_->DataFile().SlotCount();
    for (std::int32_t number = 1; number <= slots; ++number) {
        // The key is copied out so that the record's pin ends with the inner block, before the
        // insertion works on the index.
        std::array<std::uint8_t, kRecordStateKeyLength> key{};
        {
            const TRecordPin record = FetchPinned(number);
            key = BuildRecordStateKey(record->Image());
            if (!record->IsDeleted())
                ++active;
        }
        states.InsertKey(key.data(), number);
    }
    file.SetIndexRecordCount(active);
}

bool TDataCursor::UsesRecordNumberOrder(int index) const {
    return index == kRecordNumberOrder || (index == kPrimaryIndex && !table_->HasPrimaryIndex());
}

TRecordNumberOrder* TDataCursor::RecordOrder() const {
    return order_ ? order_->AsRecordNumberOrder() : nullptr;
}

std::unique_ptr<TCursorOrder> TDataCursor::MakeOrder(int index) {
    TIndexFile& file = table_->IndexFile();
    if (UsesRecordNumberOrder(index)) {
        auto order = std::make_unique<TRecordNumberOrder>();
        // This order on the record-state index is needed only while Load runs; the record-number
        // order takes its entries from it together with the slot count.
        TIndexOrder states(file, kRecordStateIndex, file.Descriptor(kRecordStateIndex),
                           std::nullopt);
        order->Load(states, table_->DataFile().SlotCount());
        return order;
    }
    const TTableIndex* tableIndex = FindTableIndex(index);
    if (tableIndex == nullptr)
        RaiseNamed(kInvalidIndexName, "", std::to_string(index));
    return std::make_unique<TIndexOrder>(file, index, tableIndex->Descriptor, tableIndex->Keys);
}

void TDataCursor::SelectIndex(int index) {
    RequireOpen();
    // The old position is brought up to date first, because FindCurrentAgain starts from it to
    // find the same record in the new order.
    SyncWithTable();
    // If the index is unknown, MakeOrder raises before the assignment, so the old order, index
    // number and range all stay in force.
    order_ = MakeOrder(index);
    currentIndex_ = index;
    ResetRange();
    ComputeRangeBounds();
    FindCurrentAgain();
}

void TDataCursor::SelectIndexByName(std::string_view name) {
    RequireOpen();
    // Naming the index already in use returns at once and so keeps the active range, whereas
    // SelectIndex would cancel it. Record-number order has no descriptor to compare, so it goes
    // straight to the search.
    if (currentIndex_ != kRecordNumberOrder &&
        SameIndexName(name, IndexDescriptor(currentIndex_).Name)) {
        return;
    }
    for (int index = 0; index <= SecondaryIndexCount(); ++index) {
        if (SameIndexName(name, IndexDescriptor(index).Name)) {
            SelectIndex(index);
            return;
        }
    }
    RaiseNamed(kInvalidIndexName, "", name);
}

TDataTable& TDataCursor::Table() const {
    RequireOpen();
    return *table_;
}

const FieldDescriptor& TDataCursor::Field(std::int32_t fieldNumber) const {
    for (const FieldDescriptor& field : fields_) {
        if (field.FieldNumber == fieldNumber)
            return field;
    }
    RaiseNamed(kInvalidField, std::to_string(fieldNumber), "");
}

int TDataCursor::SecondaryIndexCount() const {
    RequireOpen();
    return table_->IndexFile().SecondaryIndexCount();
}

const TIndexDescriptor& TDataCursor::IndexDescriptor(int index) const {
    RequireOpen();
    // Besides 0 to the secondary count, the record-state index is accepted, although it lies
    // outside the numbers a caller can select by name.
    if (index < 0 || (index > SecondaryIndexCount() && index != kRecordStateIndex))
        RaiseNamed(kInvalidIndexName, "", std::to_string(index));
    return table_->IndexFile().Descriptor(index);
}

std::size_t TDataCursor::BookmarkSize() const {
    RequireOpen();
    return order_->KeyLength();
}

std::unique_ptr<TDataCursor> TDataCursor::CloneCursor() const {
    RequireOpen();
    auto clone = std::make_unique<TDataCursor>(directory_);
    clone->tableName_ = tableName_;
    clone->options_ = options_;
    // The clone opens in the order in use now, which may differ from the option this cursor was
    // opened with.
    clone->options_.RecordNumberOrder = currentIndex_ == kRecordNumberOrder;
    // Joining lets the clone share a table that is open exclusively, which the directory would
    // refuse to any other cursor.
    clone->joining_ = true;
    clone->clock_ = clock_;
    clone->ActivateCursor();
    // The index must be settled before the range is copied, since SelectIndex resets the range.
    if (clone->currentIndex_ != currentIndex_)
        clone->SelectIndex(currentIndex_);
    if (range_.Active()) {
        // The bound keys are copied, but their ordinals are worked out anew on the clone's own
        // order.
        clone->range_ = range_;
        clone->ComputeRangeBounds();
    }
    // Nowhere sets both flags, so it has to be tested before either flag alone.
    if (beforeFirst_ && afterLast_) {
        clone->StandNowhere();
    } else if (beforeFirst_) {
        clone->GoBeforeFirst();
    } else if (afterLast_) {
        clone->GoAfterLast();
    } else {
        // An unsettled position still holds the removed entry, whose key
        // finds the same next entry here.
        clone->Locate(entry_->Key, true);
    }
    return clone;
}

void TDataCursor::CreateTableFromDefinition(TTableDefinition definition) {
    RequireClosed();
    // Creation always runs exclusively, so the cursor's options must ask for that already. The
    // name and the storage flags set below replace whatever the definition held.
    if (!options_.Exclusive)
        Raise(kNeedExclusive);
    if (options_.ReadOnly)
        Raise(kAccessDenied);
    definition.Name = tableName_;
    definition.Exclusive = true;
    definition.InMemory = options_.InMemory;
    definition.Temporary = options_.Temporary;
    const int code = directory_.CreateTableInDirectory(definition);
    if (code < 0)
        Raise(static_cast<std::uint16_t>(-code));
}

void TDataCursor::DeleteTable() {
    RequireClosed();
    const int code = directory_.DeleteTableInDirectory(tableName_, options_.InMemory);
    if (code < 0)
        Raise(static_cast<std::uint16_t>(-code));
}

void TDataCursor::RenameTable(std::string_view newName) {
    RequireClosed();
    const int code = directory_.RenameTableInDirectory(tableName_, newName, options_.InMemory);
    if (code < 0)
        Raise(static_cast<std::uint16_t>(-code));
    // The cursor takes the new name only after the rename succeeded, so the next open finds the
    // renamed table.
    tableName_ = TableNameOf(newName);
}

}  // namespace qm::engine
