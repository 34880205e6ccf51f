#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "engine/change_journal.h"
#include "engine/engine_error_codes.h"
#include "engine/file_handler.h"
#include "engine/index_header.h"
#include "engine/leaf_hints.h"
#include "engine/page.h"
#include "engine/page_cache.h"

namespace qm::engine {

// The index file of a table: the header block with the index descriptors,
// and the pages of every index's B-tree behind it, cached per index.
// Pages reach the file only when flushed.
class TIndexFile : public TFileHandler {
public:
    explicit TIndexFile(TFileList& list = TFileList::Instance()) : TFileHandler(list) {}

    // Creates the named file empty, with a fresh header not yet written.
    void CreateIndexFile();
    // Opens the named file and reads its header; closes it again on failure.
    void OpenIndexFile();
    // Drops the cached pages without writing them and closes the file.
    void CloseIndexFile();

    void CreateIndexHeader();
    // Raises 8961 for a short header or more than 32 secondary indexes.
    void ReadIndexHeader();
    // Re-reads the header; true (and the new header kept) when another
    // opener wrote it since.
    bool IndexHeaderChanged();
    void WriteIndexHeader(bool force);
    bool HeaderChanged() const { return headerChanged_; }
    const TIndexHeader& Header() const { return header_; }

    // The first open's check of the header against the table's fields and
    // the file: 12035 for another format version, 8961 for any other fault,
    // a next page offset other than the file's length among them.
    void VerifyIndexHeader(std::span<const FieldDescriptor> fields);

    // Stores a completed descriptor: 9993 when a primary index exists, 9487
    // for more than 16 fields. A descriptor without fields marks the table
    // as having no primary index.
    void DefinePrimaryIndex(const TIndexDescriptor& descriptor);
    // Appends a completed descriptor as the next secondary index: 9487 when
    // 30 exist or for more than 16 fields, 10010 for an empty name, 10022
    // for a name that cannot start an index name, 10027 for a name in use.
    void AddSecondaryIndex(const TIndexDescriptor& descriptor);
    // Removes secondary index `number`, moving the later ones down. Its
    // pages are left unused in the file.
    void RemoveSecondaryIndex(int number);

    int SecondaryIndexCount() const { return header_.SecondaryCount; }
    const TIndexDescriptor& Descriptor(int index) const { return header_.Descriptors[index]; }
    std::int32_t RootPage(int index) const { return header_.Descriptors[index].RootPage; }
    void SetRootPage(int index, std::int32_t offset);

    std::int32_t IndexRecordCount() const { return header_.RecordCount; }
    void SetIndexRecordCount(std::int32_t count);
    void AddIndexRecord() { SetIndexRecordCount(header_.RecordCount + 1); }
    void SubtractIndexRecord() { SetIndexRecordCount(header_.RecordCount - 1); }
    bool NoPrimaryIndex() const { return header_.NoPrimary; }
    void SetNoPrimaryIndex(bool noPrimary);

    // The page of the index at `offset`, pinned; the next page offset
    // appends a new empty page. Raises 8965 for any other offset that is
    // not a page of the file and for a page that does not decode.
    TPageRef LoadPage(int index, std::int32_t offset);
    // As LoadPage, for offsets read from pages and descriptors: only pages
    // already in the file.
    TPageRef LoadStoredPage(int index, std::int32_t offset);
    // As LoadStoredPage for a page the cache holds; empty for any other
    // offset, which raises nothing.
    TPageRef LoadCachedPage(int index, std::int32_t offset, TPageUse use);
    // The root with its position at 1; empty when the index has no root.
    TPageRef LoadRoot(int index);
    // A pinned empty page for the index, from its free-page chain when
    // that is not empty, else appended.
    TPageRef AllocatePage(int index);
    // Puts a page on its index's free-page chain.
    void FreePage(TPage& page);
    // The chain link of a free page of the index, from the cache or from
    // the page header in the file.
    std::int32_t FreePageLink(int index, std::int32_t offset);

    // Writes every changed page that is not in use, adjacent pages in one
    // write.
    void FlushPages();
    void DropPageCache();
    void TrimPageCache() { cache_.Trim(); }
    // Pages cached per index in normal operation.
    void SetPageCacheCapacity(int pages) { cache_.SetNormalCapacity(pages); }
    const TPageCache& PageCache() const { return cache_; }
    // Asks for a cached page ahead of its use; nothing for any other offset.
    void PrefetchCachedPage(std::int32_t offset, TPageUse use) { cache_.PrefetchPage(offset, use); }
    // Where the index's keys went, for the pages in the cache.
    TLeafHints& LeafHints(int index) { return hints_[static_cast<std::size_t>(index)]; }

    // Back to a header alone: every index empty, no records.
    void EmptyIndexFile();
    // An enciphered table keeps its header and pages scrambled in the file.
    void SetEnciphered(bool enciphered) { enciphered_ = enciphered; }

    // While the table holds its lock, changed pages stay cached and the
    // cache grows instead of flushing.
    void SetHoldingChanges(bool holding) { holdingChanges_ = holding; }

    // A change to the table's records: from BeginChange on, the header and every
    // page handed out are kept as they were, and none of them is written
    // (the cache grows when nothing else makes room), until EndChange lets
    // them go or UndoChange puts them back. `step` (may be empty) is called
    // before each page is handed out.
    void BeginChange(const TChangeStep* step);
    void EndChange();
    void UndoChange();

    // The header read lock (one byte at a random place near the top of the
    // lock area) and the write lock (the whole area, so a writer waits for
    // every reader). Each is retried for a while; false when not granted.
    bool LockHeaderForRead();
    void UnlockHeaderForRead();
    bool LockForWrite();
    void UnlockForWrite();

    // Whether `offset` names a page that exists in the file's used range.
    bool IsPageOffset(std::int32_t offset) const;
    // Pages in use behind the header.
    std::int32_t PageCount() const;

    [[noreturn]] void RaiseIndexCorrupt() const { Raise(kIndexCorrupt); }

private:
    void MarkHeaderChanged() { headerChanged_ = true; }
    void Scramble(std::span<std::uint8_t> bytes) const;
    TIndexHeader ReadHeaderBlock();
    void RequireUsableIndex(int index) const;
    TPageRef AppendPage(int index);
    std::unique_ptr<TPage> ObtainPageObject(int index);
    TPageRef Install(std::unique_ptr<TPage> page);
    // Pins a cached page for a caller, kept for the open change.
    TPageRef HandOut(int index, TPage& cached);
    // Writes the index's least recently used changed pages, to make room.
    void FlushOldestPages(int index);
    // Writes pages ordered by offset, adjacent ones in one write, and
    // marks them unchanged.
    void WritePages(const std::vector<TPage*>& pages);
    bool HeldByChange(const TPage& page) const;
    // Notes a page about to be handed out during a change; a changed one
    // (`cached`, nullptr when the page is new to the cache) keeps what it
    // holds as it changes.
    void Keep(int index, std::int32_t offset, TPage* cached);
    // The cached page of a journal entry.
    TPage* JournalPage(std::int64_t key);
    TIndexHeader header_ = TIndexHeader::Fresh();
    bool headerChanged_ = false;
    bool holdingChanges_ = false;
    bool enciphered_ = false;
    TPageCache cache_;
    std::array<TLeafHints, kDescriptorSlots> hints_;
    std::int64_t headerReadLockAt_ = 0;
    TChangeJournal<TPage> journal_;
    TIndexHeaderLinks headerBefore_;
    bool headerChangedBefore_ = false;
};

}  // namespace qm::engine
