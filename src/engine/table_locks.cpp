/*
 * Keeps account of the locks a table holds in its files, so that each is taken and given back in
 * step with the file's own state. Record locks are remembered by number in a bit set, with a
 * second set for those taken during a transaction, which stay until ReleaseTransactionRecords or
 * ReleaseAllRecords. The write locks are plain flags, while header read locks are counted and may
 * nest.
 */
#include "engine/table_locks.h"

#include <algorithm>

#include "engine/data_session.h"
#include "engine/data_table.h"
#include "engine/engine_error_codes.h"
#include "engine/lock_retry.h"
#include "engine/scope_exit.h"

namespace qm::engine {

void TRecordBitSet::Set(std::int32_t number) {
    if (number < 1)
        return;
    const auto at = static_cast<std::size_t>(number);
    // At least doubles, so rising numbers seldom reallocate: with 100 bits, number 150 grows the
    // set to 200 and number 500 to 501.
    if (at >= bits_.size())
        bits_.resize(std::max(at + 1, bits_.size() * 2));
    // Counted only when the bit changes, since Members relies on an exact count to stop early.
    if (!bits_[at])
        ++count_;
    bits_[at] = true;
}

void TRecordBitSet::Reset(std::int32_t number) {
    if (!Test(number))
        return;
    bits_[static_cast<std::size_t>(number)] = false;
    --count_;
}

bool TRecordBitSet::Test(std::int32_t number) const {
    return number >= 1 && static_cast<std::size_t>(number) < bits_.size() &&
           bits_[static_cast<std::size_t>(number)];
}

void TRecordBitSet::ResetAll() {
    // One more than the record count, because numbers start at 1 and bit 0 stays unused.
    bits_.assign(kInitialRecords + 1, false);
    count_ = 0;
}

std::vector<std::int32_t> TRecordBitSet::Members() const {
    std::vector<std::int32_t> numbers;
    for (std::size_t at = 1; at < bits_.size() && numbers.size() < count_; ++at) {
        if (bits_[at])
            numbers.push_back(static_cast<std::int32_t>(at));
    }
    return numbers;
}

TTableLocks::~TTableLocks() = default;

// An exclusive table still locks records inside a transaction, unlike header read locks, which
// exclusive use skips altogether.
bool TTableLocks::SkipsRecordLocks() const {
    return table_.ReadOnly() || (table_.Exclusive() && !table_.InTransaction());
}

bool TTableLocks::SkipsHeaderReadLocks() const {
    return table_.ReadOnly() || table_.Exclusive();
}

void TTableLocks::LockRecord(std::int32_t number) {
    // Lock bytes exist only for numbers a slot can have.
    if (number < 1 || number >= TDataFile::kRecordNumberLimit)
        table_.Raise(kDataCorrupt);
    if (SkipsRecordLocks())
        return;
    // A record locked before the transaction began is not added to the transaction's set, so
    // UnlockRecord can still release it before the transaction ends.
    if (table_.InTransaction() && held_.Test(number))
        return;
    if (!table_.Exclusive() && !table_.StrictChangeDetection()) {
        LockHeaderRead();
        // Gives the header locks back even if the check raises, and before the retries below, so
        // they are not held through the pauses.
        TScopeExit unlock([this] { UnlockHeaderRead(); });
        table_.CheckTableChanges();
    }
    const TDataSession& session = table_.Session();
    const bool granted = TryWithRetries(session.LockRetryCount(), session.LockRetryPause(),
                                        [&] { return table_.DataFile().LockRecord(number); });
    if (!granted)
        table_.Raise(kRecordInUse);
    held_.Set(number);
    if (table_.InTransaction())
        takenInTransaction_.Set(number);
}

void TTableLocks::UnlockRecord(std::int32_t number) {
    // A lock that is held is released even if the table has since come into a state that skips
    // locking.
    if (SkipsRecordLocks() && !held_.Test(number))
        return;
    if (!held_.Test(number))
        table_.Raise(kCannotUnlock);
    // Not an error: the lock simply stays held until the transaction's records are released.
    if (table_.InTransaction() && takenInTransaction_.Test(number))
        return;
    if (!table_.DataFile().UnlockRecord(number))
        table_.Raise(kCannotUnlock);
    held_.Reset(number);
}

void TTableLocks::ReleaseTransactionRecords() {
    for (const std::int32_t number : takenInTransaction_.Members()) {
        // With the data file closed there is nothing to unlock, but the record is still forgotten.
        if (held_.Test(number) && table_.DataFile().IsOpen()) {
            table_.DataFile().UnlockRecord(number);
        }
        held_.Reset(number);
    }
    takenInTransaction_.ResetAll();
}

void TTableLocks::ReleaseAllRecords() {
    if (table_.DataFile().IsOpen()) {
        for (const std::int32_t number : held_.Members())
            table_.DataFile().UnlockRecord(number);
    }
    held_.ResetAll();
    takenInTransaction_.ResetAll();
}

void TTableLocks::LockWrite() {
    // Not counted: a second call does nothing, and a single UnlockWrite releases the lock.
    if (table_.ReadOnly() || writeHeld_)
        return;
    if (!table_.DataFile().LockTableWrite())
        table_.Raise(kLockFailure);
    writeHeld_ = true;
}

void TTableLocks::UnlockWrite() {
    if (!writeHeld_)
        return;
    writeHeld_ = false;
    if (table_.DataFile().IsOpen())
        table_.DataFile().UnlockTableWrite();
}

void TTableLocks::LockFileWrites() {
    if (table_.ReadOnly() || fileWritesHeld_)
        return;
    if (!table_.IndexFile().LockForWrite())
        table_.Raise(kLockFailure);
    if (table_.HasBlobFields() && !table_.BlobFile().LockForWrite()) {
        // The index lock is undone when the blob lock fails; the flag is still false, so
        // UnlockFileWrites would not release it.
        table_.IndexFile().UnlockForWrite();
        table_.Raise(kLockFailure);
    }
    fileWritesHeld_ = true;
}

void TTableLocks::UnlockFileWrites() {
    if (!fileWritesHeld_)
        return;
    fileWritesHeld_ = false;
    if (table_.IndexFile().IsOpen())
        table_.IndexFile().UnlockForWrite();
    if (table_.BlobFile().IsOpen())
        table_.BlobFile().UnlockForWrite();
}

void TTableLocks::LockHeaderRead() {
    if (SkipsHeaderReadLocks())
        return;
    // Only the outermost call locks the files. Two nested calls bring the depth to 2, the first
    // unlock to 1, and the second to 0, which releases them.
    if (headerReadDepth_ > 0) {
        ++headerReadDepth_;
        return;
    }
    if (!table_.IndexFile().LockHeaderForRead())
        table_.Raise(kLockFailure);
    if (table_.HasBlobFields() && !table_.BlobFile().LockHeaderForRead()) {
        table_.IndexFile().UnlockHeaderForRead();
        table_.Raise(kLockFailure);
    }
    headerReadDepth_ = 1;
}

void TTableLocks::UnlockHeaderRead() {
    // At depth 0 the decrement is not reached, so a surplus call, or one matching a skipped lock,
    // cannot make the count negative.
    if (headerReadDepth_ == 0 || --headerReadDepth_ > 0)
        return;
    if (table_.IndexFile().IsOpen())
        table_.IndexFile().UnlockHeaderForRead();
    if (table_.BlobFile().IsOpen())
        table_.BlobFile().UnlockHeaderForRead();
}

void TTableLocks::ReleaseAll() {
    ReleaseAllRecords();
    UnlockFileWrites();
    UnlockWrite();
    if (headerReadDepth_ > 0) {
        // Collapses any nesting, so that one unlock reaches 0 and releases the files whether the
        // depth was 1 or 3.
        headerReadDepth_ = 1;
        UnlockHeaderRead();
    }
}

}  // namespace qm::engine
