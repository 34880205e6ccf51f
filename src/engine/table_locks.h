#pragma once

#include <cstdint>
#include <vector>

namespace qm::engine {

class TDataTable;

// Record numbers a table holds something for. Sized for 8192 records at
// first; grows with the highest number set.
class TRecordBitSet {
public:
    static constexpr std::size_t kInitialRecords = 8192;

    TRecordBitSet() : bits_(kInitialRecords + 1) {}

    void Set(std::int32_t number);
    void Reset(std::int32_t number);
    bool Test(std::int32_t number) const;
    void ResetAll();
    // The numbers set, in ascending order.
    std::vector<std::int32_t> Members() const;

private:
    std::vector<bool> bits_;
    // How many are set: a table closed holding no record locks, as nearly
    // every table is, need not look through every bit.
    std::size_t count_ = 0;
};

// The lock protocol of a table, kept although one thread uses the engine:
// several cursors may share a table. Exclusive tables take no record locks
// outside a transaction and no header read locks; read-only tables take
// neither record nor write locks.
class TTableLocks {
public:
    explicit TTableLocks(TDataTable& table) : table_(table) {}
    ~TTableLocks();
    TTableLocks(const TTableLocks&) = delete;
    TTableLocks& operator=(const TTableLocks&) = delete;

    // Tried once and then up to the session's retry count; 10258 when not
    // granted. Within a transaction a record locked already is not locked
    // again.
    void LockRecord(std::int32_t number);
    // 10242 when the record is not locked or its lock cannot be released.
    // A lock taken during a transaction is held until the transaction ends.
    void UnlockRecord(std::int32_t number);
    bool RecordLocked(std::int32_t number) const { return held_.Test(number); }
    // Gives back the locks taken during the transaction.
    void ReleaseTransactionRecords();
    void ReleaseAllRecords();

    // The data file's write lock, and around a commit the index and blob
    // files' as well; 10249 when not granted.
    void LockWrite();
    void UnlockWrite();
    bool HoldsWrite() const { return writeHeld_; }
    void LockFileWrites();
    void UnlockFileWrites();

    // The index file's header read lock and the blob file's; 10249 when not
    // granted. Counted, so nested takers share one lock.
    void LockHeaderRead();
    void UnlockHeaderRead();

    // Everything this table holds, given back as its files close.
    void ReleaseAll();

private:
    bool SkipsRecordLocks() const;
    bool SkipsHeaderReadLocks() const;

    TDataTable& table_;
    TRecordBitSet held_;
    TRecordBitSet takenInTransaction_;
    bool writeHeld_ = false;
    bool fileWritesHeld_ = false;
    int headerReadDepth_ = 0;
};

}  // namespace qm::engine
