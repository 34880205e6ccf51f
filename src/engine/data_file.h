#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/change_journal.h"
#include "engine/data_header.h"
#include "engine/field_descriptor.h"
#include "engine/file_handler.h"
#include "engine/grow_buffer.h"
#include "engine/record_buffer.h"
#include "engine/record_cache.h"

namespace qm::engine {

// What the data file needs to know of the table that owns it.
class TDataFileOwner {
public:
    virtual ~TDataFileOwner() = default;
    // Deleted slots are reused only in tables with a primary index.
    virtual bool HasPrimaryIndex() const = 0;
    // Changes held in the caches for a transaction must not be flushed to
    // make room.
    virtual bool HoldingChanges() const = 0;
    // Whether a read-ahead may come back short: the table is exclusive, or
    // holds its changes and has written to its files since it was opened.
    virtual bool AcceptsShortReads() const = 0;
    // Under strict change detection the cursor checks for changes at the
    // start of every operation, so a cache miss need not ask.
    virtual bool StrictChangeDetection() const = 0;
};

// What a fetch asks of the cursor that makes it.
class TDataFileCursor {
public:
    virtual ~TDataFileCursor() = default;
    // Whether another user changed the table since the cursor last looked;
    // the cursor drops what it must and the fetch is retried.
    virtual bool TableChangedByOthers() = 0;
    // How many slots the cursor wants read ahead.
    virtual std::int32_t ReadAheadCount() = 0;
};

enum class FetchDirection { Forward, Backward };

struct FetchResult {
    // Pinned; nullptr when the caller must retry.
    TRecord* Record = nullptr;
    bool Retry() const { return Record == nullptr; }
};

struct DataFileStatistics {
    std::int64_t CacheHits = 0;
    std::int64_t RunReads = 0;
    std::int64_t RunWrites = 0;
};

// Everything a new data file is made from. The descriptors are complete:
// physical sizes and offsets laid out (LayOutFieldAreas).
struct DataFileDefinition {
    std::uint16_t Language = 0;
    std::uint16_t SortOrder = 0;
    std::vector<FieldDescriptor> Fields;
    std::uint32_t BlobBlockSize = DataHeader::kDefaultBlobBlockSize;
    std::string Description;
    std::string Password;
    bool Encrypted = false;
    std::uint16_t DefinitionMajorVersion = 1;
    std::uint16_t DefinitionMinorVersion = 0;
};

// A table's definition and records: the header, one descriptor per field
// and the record slots, with the records cached in memory. Nothing reaches
// the file until the table flushes.
class TDataFile : public TFileHandler {
public:
    // Appending stops at these: a record number below kRecordNumberLimit and
    // no more than kSlotBytesLimit bytes of slots.
    static constexpr std::int64_t kRecordNumberLimit = 100'000'000;
    static constexpr std::int64_t kSlotBytesLimit = 2'000'000'000;
    static constexpr std::int64_t kMaxRecordSize = 65535;

    explicit TDataFile(TDataFileOwner& owner, TFileList& list = TFileList::Instance());
    ~TDataFile() override;

    // Sets up header and descriptors and creates the empty file; both reach
    // the file at the first flush. Errors 15878, 9492, 9498, 9477.
    void CreateDataFile(const DataFileDefinition& definition);
    // Any failure closes the file again.
    void OpenDataFile();
    // Discards cached records without writing them; the table flushes first.
    void CloseDataFile();

    void ReadDataHeader();
    // Takes the file's header when another user changed it.
    bool HeaderChanged();
    void WriteDataHeader(bool force);
    void ReadDescriptors();
    void WriteDescriptors();

    // The pinned buffer of slot `number`; asking for the next record number
    // appends a slot. Errors 8962, 9479, 9217.
    FetchResult FetchRecord(TDataFileCursor* cursor, std::int32_t number, FetchDirection direction,
                            bool cursorChoosesRun, bool readAhead);
    // The pinned buffer of the slot a new record goes to: the most recently
    // deleted one in a table with a primary index, else a new one.
    FetchResult AllocateRecord(TDataFileCursor* cursor);
    // Copies record `number`'s image as a fetch gives it, without taking a
    // cache entry: from the cache when it holds the slot, else from the file.
    // For reading a table through without stirring its cache. Error 8962 for
    // a number that is no slot.
    void ReadRecordImage(std::int32_t number, std::span<std::uint8_t> image);
    void DeleteRecordSlot(TRecord& record);
    void ReleaseRecord(TRecord& record) { record.Unpin(); }
    // Writes every dirty, unpinned buffer, consecutive slots with one write.
    // True when anything was written.
    bool FlushRecords();
    void DropRecordCache();
    void TrimRecordCache();
    void EmptyDataFile();

    // A change to the records: from BeginChange on, the header and every
    // record buffer handed out are kept as they were, and none of them is written
    // (the cache grows when nothing else makes room), until EndChange lets
    // them go or UndoChange puts them back. `step` (may be empty) is called
    // before each buffer is handed out.
    void BeginChange(const TChangeStep* step);
    void EndChange() { journal_.Close(); }
    void UndoChange();

    // Whether, as far as known, no slot holds an auto-increment value above
    // the header's last one, so that the next value is free without looking.
    // Forgotten when the header is read or the last value goes down.
    std::optional<bool> LastAutoIncCoversSlots() const { return lastCoversSlots_; }
    void SetLastAutoIncCoversSlots(bool covers) { lastCoversSlots_ = covers; }

    std::int32_t NextAutoIncValue();
    void SetLastAutoIncValue(std::int32_t value);
    std::int32_t NextBlobStamp();

    // Buffers for a cursor's own use, sized for this table's records.
    std::unique_ptr<TRecord> TakeSpareRecord() { return spares_.Take(); }
    void ReturnSpareRecord(std::unique_ptr<TRecord> record) { spares_.Give(std::move(record)); }

    // Consistency check when a table is first opened. Errors 12035, 15878,
    // 8961.
    void VerifyDataFile();

    // Byte-range locks beyond the data: one byte per record, one for the
    // table's write lock (retried for a while before giving up).
    bool LockRecord(std::int32_t number);
    bool UnlockRecord(std::int32_t number);
    bool LockTableWrite();
    bool UnlockTableWrite();

    const DataHeader& Header() const { return header_; }
    std::array<std::uint8_t, DataHeader::kSize> HeaderImage() const;
    std::int32_t FieldCount() const { return header_.FieldCount; }
    std::int32_t RecordSize() const { return header_.RecordSize; }
    std::int32_t BlobFieldCount() const { return header_.BlobFieldCount; }
    std::uint32_t BlobBlockSize() const { return header_.EffectiveBlobBlockSize(); }
    std::int32_t NextRecordNumber() const { return header_.NextRecordNumber; }
    std::int32_t SlotCount() const { return header_.NextRecordNumber - 1; }
    std::int32_t ChangeCounter() const { return header_.ChangeCounter; }
    bool Encrypted() const { return header_.Encrypted != 0; }
    std::string Description() const;
    bool PasswordMatches(std::string_view password) const;
    std::uint16_t Language() const { return header_.Language; }
    std::uint16_t SortOrder() const { return header_.SortOrder; }
    std::uint16_t DefinitionMajorVersion() const { return header_.DefinitionMajorVersion; }
    std::uint16_t DefinitionMinorVersion() const { return header_.DefinitionMinorVersion; }
    bool HeaderModified() const { return header_.Modified; }
    bool DescriptorsModified() const { return descriptorsModified_; }

    // Descriptor `position` (1-based); raises 9985 outside 1..FieldCount.
    const FieldDescriptor& Descriptor(std::int32_t position) const;
    const std::vector<FieldDescriptor>& Descriptors() const { return descriptors_; }
    const FieldDescriptor* DescriptorByNumber(std::int32_t fieldNumber) const;
    // Names compare ignoring case.
    const FieldDescriptor* DescriptorByName(std::string_view name) const;
    // Takes number, name, description, subtype, required flag and the
    // minimum, maximum and default texts of `revised`; type, sizes and
    // offsets never change once the table exists.
    void ReviseDescriptor(std::int32_t position, const FieldDescriptor& revised);

    const TRecordCache& RecordCache() const { return cache_; }
    std::size_t NormalCacheCapacity() const;
    std::int32_t ReadAheadLimit() const;
    const DataFileStatistics& Statistics() const { return statistics_; }

private:
    struct Run {
        std::int32_t First = 0;
        std::int32_t Count = 0;
        bool Covers(std::int32_t number) const { return number >= First && number < First + Count; }
    };

    void MarkHeaderModified() { header_.Modified = true; }
    DataHeader StoredHeader();
    void ResetCacheSettings();
    std::int64_t SlotOffsetOf(std::int32_t number) const;
    std::int32_t RunLength(TDataFileCursor* cursor, std::int32_t number, FetchDirection direction,
                           bool cursorChoosesRun, bool readAhead);
    TRecord* ReadRun(std::int32_t number, std::int32_t first, std::int32_t count);
    TRecord* AppendSlot();
    std::unique_ptr<TRecord> TakeCacheBuffer(std::int32_t number);
    // Puts a buffer in the cache; a slot cached already raises 8962.
    TRecord* CacheRecord(std::unique_ptr<TRecord> buffer);
    void WriteGroup(const std::vector<TRecord*>& group);
    void ScrambleDescriptorBlock(std::span<std::uint8_t> block) const;
    // Notes a buffer about to be handed out during a change; a dirty one
    // (`cached`, nullptr when the buffer is new to the cache) is kept.
    void Keep(std::int32_t number, const TRecord* cached);
    void VerifyDescriptors() const;

    TDataFileOwner& owner_;
    DataHeader header_;
    std::optional<bool> lastCoversSlots_;
    bool descriptorsModified_ = false;
    std::vector<FieldDescriptor> descriptors_;
    TRecordCache cache_;
    TRecordStack spares_{*this};
    TGrowBuffer readStaging_{kStagingStep};
    TGrowBuffer writeStaging_{kStagingStep};
    Run run_;
    DataFileStatistics statistics_;

    // Images of dirty buffers as a change found them.
    TChangeJournal<std::vector<std::uint8_t>> journal_;
    DataHeader headerBefore_;
};

}  // namespace qm::engine
