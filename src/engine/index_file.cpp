/*
 * Loads, caches and writes the pages of a table's indexes, and keeps the header block at offset 0
 * that names their root and free pages. A page request goes past the change journal to the cache,
 * and to the file on a miss; the page comes back pinned. Changes stay in memory until FlushPages,
 * or a flush to make room, writes the pages and WriteIndexHeader the header. The header's next
 * page offset decides what counts as a page. Between BeginChange and EndChange or UndoChange,
 * pages handed out are journalled and held back from flushes.
 */
#include "engine/index_file.h"

#include <algorithm>
#include <array>
#include <random>
#include <string_view>
#include <vector>

#include "engine/engine_error.h"
#include "engine/index_key.h"
#include "engine/name_text.h"
#include "engine/record_scramble.h"

namespace qm::engine {
namespace {

// How a change's journal tells pages of different indexes apart.
std::int64_t PageKey(int index, std::int32_t offset) {
    // The cast to unsigned keeps a negative offset from spilling sign bits over the index. Index 2
    // with offset 8192 gives 8589942784, which JournalPage splits back into 2 and 8192.
    return (std::int64_t{index} << 32) | static_cast<std::uint32_t>(offset);
}

// A page to take over for a miss is looked for among this many least
// recently used pages before the changed ones are flushed.
constexpr int kPagesLookedAtBeforeFlushing = 8;

// Most pages a flush writes with one write.
constexpr std::size_t kPagesPerFlushWrite = 64;

// Appending stops here so that offsets stay far from the 32-bit limit.
constexpr std::int32_t kMaxNextPageOffset = 2'000'000'000;

// Readers lock one byte at a random distance below kLockTop; the writer's
// range covers every byte a reader can lock.
constexpr std::int64_t kLockTop = 2147483647;
// Reader bytes run from kLockTop - 65534 = 2147418113 to kLockTop - 1 = 2147483646. The write lock
// covers 2147418112 to 2147483646, so a change to one of these numbers needs the others checked.
constexpr std::int64_t kReaderSpread = 65534;
constexpr std::int64_t kWriteLockAt = 2147418112;
constexpr std::int64_t kWriteLockLength = 65535;

}  // namespace

void TIndexFile::CreateIndexFile() {
    CreateNamedFile();
    DropPageCache();
    CreateIndexHeader();
}

// SetEnciphered must come before this for an enciphered table, or the header is decoded from
// scrambled bytes.
void TIndexFile::OpenIndexFile() {
    OpenNamedFile();
    try {
        DropPageCache();
        ReadIndexHeader();
    } catch (...) {
        CloseNamedFile();
        throw;
    }
}

// Changed pages are lost here, so a caller that wants them kept flushes first. The hints describe
// pages in the cache and have to go with them.
void TIndexFile::DropPageCache() {
    cache_.DropAll();
    for (TLeafHints& hints : hints_)
        hints.Clear();
}

void TIndexFile::CloseIndexFile() {
    DropPageCache();
    CloseNamedFile();
}

void TIndexFile::CreateIndexHeader() {
    header_ = TIndexHeader::Fresh();
    MarkHeaderChanged();
}

// The same call serves both directions: after reading a block and before writing one. It restarts
// at the beginning of each block, so a page can be unscrambled without its neighbours.
void TIndexFile::Scramble(std::span<std::uint8_t> bytes) const {
    if (enciphered_)
        ScrambleBytes(bytes, kRecordScrambleStart);
}

TIndexHeader TIndexFile::ReadHeaderBlock() {
    std::array<std::uint8_t, kIndexBlockSize> block{};
    if (ReadAt(0, block.data(), kIndexBlockSize, true) != kIndexBlockSize)
        Raise(kHeaderCorrupt);
    Scramble(block);
    TIndexHeader header = TIndexHeader::DecodeFrom(block);
    // The count is a raw byte from the file, and many loops index the descriptors by it, so it is
    // bounded before the header is kept.
    if (header.SecondaryCount > kMaxOpenableSecondaryCount)
        Raise(kHeaderCorrupt);
    return header;
}

void TIndexFile::ReadIndexHeader() {
    header_ = ReadHeaderBlock();
    headerChanged_ = false;
}

// Compares change counters, which WriteIndexHeader raises at each write. A differing header
// replaces the one in memory together with any unwritten changes to it; cached pages are left as
// they are.
bool TIndexFile::IndexHeaderChanged() {
    TIndexHeader header = ReadHeaderBlock();
    if (header.ChangeCounter == header_.ChangeCounter)
        return false;
    header_ = std::move(header);
    headerChanged_ = false;
    return true;
}

void TIndexFile::WriteIndexHeader(bool force) {
    if (!force && !headerChanged_)
        return;
    ++header_.ChangeCounter;
    std::array<std::uint8_t, kIndexBlockSize> block{};
    // The flag goes into the block as it stands before the write, so a forced write of an
    // unchanged header stores 0 there. It is cleared after WriteAt returns, so an error on the way
    // leaves the header marked as changed.
    header_.EncodeTo(block, headerChanged_);
    Scramble(block);
    WriteAt(0, block.data(), kIndexBlockSize);
    headerChanged_ = false;
}

void TIndexFile::VerifyIndexHeader(std::span<const FieldDescriptor> fields) {
    if (header_.Version != kIndexFormatVersion)
        Raise(kWrongVersion);
    // Pages are appended at the next page offset, so one beyond the file
    // would grow it to any size the header names at the next new page.
    if (!IndexHeaderFits(header_, fields) || header_.NextPageOffset != FileLength())
        Raise(kHeaderCorrupt);
}

void TIndexFile::DefinePrimaryIndex(const TIndexDescriptor& descriptor) {
    // A key length of 0 marks the slot as undefined. A table marked as having no primary index
    // keeps it at 0, so a primary index can still be defined later.
    if (header_.Descriptors[kPrimaryIndex].KeyLength != 0)
        Raise(kPrimaryExists);
    if (descriptor.FieldCount > kMaxKeyFields)
        Raise(kIndexLimits);
    if (descriptor.FieldCount == 0) {
        header_.Descriptors[kPrimaryIndex] = TIndexDescriptor{};
        header_.NoPrimary = true;
    } else {
        TIndexDescriptor primary = descriptor;
        primary.Name.clear();
        primary.Unique = true;
        primary.RootPage = 0;
        primary.FreePage = 0;
        header_.Descriptors[kPrimaryIndex] = primary;
        header_.NoPrimary = false;
    }
    MarkHeaderChanged();
}

void TIndexFile::AddSecondaryIndex(const TIndexDescriptor& descriptor) {
    if (header_.SecondaryCount >= kMaxSecondaryIndexes)
        Raise(kIndexLimits);
    std::vector<std::string> earlierNames;
    for (int i = 1; i <= header_.SecondaryCount; ++i) {
        earlierNames.push_back(header_.Descriptors[i].Name);
    }
    const std::string_view name = TrimSpaces(descriptor.Name);
    // Checks come before the header is touched, so a refused index leaves the count and
    // descriptors as they were.
    CheckSecondaryIndexName(name, earlierNames, FileName());
    if (descriptor.FieldCount > kMaxKeyFields)
        Raise(kIndexLimits);
    TIndexDescriptor secondary = descriptor;
    secondary.Name = std::string(name.substr(0, kMaxIndexNameLength));
    secondary.RootPage = 0;
    secondary.FreePage = 0;
    // The count is raised first because slot 0 is the primary's: with two secondary indexes
    // present, the new one goes into slot 3.
    header_.Descriptors[++header_.SecondaryCount] = secondary;
    MarkHeaderChanged();
}

void TIndexFile::RemoveSecondaryIndex(int number) {
    if (number == kPrimaryIndex)
        Raise(kPrimaryRemoval);
    if (number < 1 || number > header_.SecondaryCount)
        Raise(kIndexLimits);
    // Cached pages are kept by index number, which shifts for the later
    // indexes: write them out and start the cache afresh.
    FlushPages();
    DropPageCache();
    auto& d = header_.Descriptors;
    // With five secondary indexes and number 2, slots 3 to 5 move to 2 to 4, and the vacated slot
    // 5 is then cleared.
    std::move(d.begin() + number + 1, d.begin() + header_.SecondaryCount + 1, d.begin() + number);
    d[header_.SecondaryCount] = TIndexDescriptor{};
    --header_.SecondaryCount;
    MarkHeaderChanged();
}

void TIndexFile::SetRootPage(int index, std::int32_t offset) {
    header_.Descriptors[index].RootPage = offset;
    MarkHeaderChanged();
}

void TIndexFile::SetIndexRecordCount(std::int32_t count) {
    header_.RecordCount = count;
    MarkHeaderChanged();
}

void TIndexFile::SetNoPrimaryIndex(bool noPrimary) {
    header_.NoPrimary = noPrimary;
    MarkHeaderChanged();
}

// Offset 0, which stands for "no page" in links, fails here too. The block size is subtracted from
// the end rather than added to the offset, so an offset near the 32-bit limit cannot overflow.
bool TIndexFile::IsPageOffset(std::int32_t offset) const {
    return offset >= kIndexBlockSize && offset % kIndexBlockSize == 0 &&
           offset <= header_.NextPageOffset - kIndexBlockSize;
}

std::int32_t TIndexFile::PageCount() const {
    // One block is taken off for the header: a next page offset of five blocks means four pages.
    return std::max(header_.NextPageOffset / kIndexBlockSize - 1, 0);
}

void TIndexFile::RequireUsableIndex(int index) const {
    if (index < 0 || index >= kDescriptorSlots)
        RaiseIndexCorrupt();
    const TIndexDescriptor& d = header_.Descriptors[index];
    // A key length of 0 also catches an unused slot and the primary slot of a table without a
    // primary index. Pages are set up from this descriptor, so it is checked before a page is
    // touched.
    if (d.KeyLength == 0 || d.KeyLength > kMaxKeyLength ||
        d.Compression > static_cast<std::uint8_t>(TKeyCompression::Both)) {
        RaiseIndexCorrupt();
    }
}

// Finds a page object in widening steps: a short look at the oldest pages, a flush and a full
// look, then a larger cache. Growing is left to held or open changes; otherwise finding nothing is
// raised as corruption.
std::unique_ptr<TPage> TIndexFile::ObtainPageObject(int index) {
    // Changed pages gather at the old end of a large cache between
    // flushes; rather than walk past them on every miss, a flush makes the
    // oldest of them clean. Writing every changed page instead would write
    // the pages in use again at each flush.
    if (auto page = cache_.TakeObject(index, kPagesLookedAtBeforeFlushing))
        return page;
    if (!holdingChanges_)
        FlushOldestPages(index);
    if (auto page = cache_.TakeObject(index))
        return page;
    if (holdingChanges_) {
        cache_.GrowCapacity(index);
        if (auto page = cache_.TakeObject(index))
            return page;
    }
    // The pages an open change took in hand stay until it ends.
    if (!journal_.IsOpen())
        RaiseIndexCorrupt();
    cache_.GrowCapacity(index);
    return cache_.TakeObject(index);
}

TPageRef TIndexFile::Install(std::unique_ptr<TPage> page) {
    TPage* installed = cache_.Insert(std::move(page));
    installed->Pin();
    return TPageRef(installed);
}

// The append case makes this unfit for offsets read from the file: a damaged link equal to the
// next page offset would add a page instead of raising an error.
TPageRef TIndexFile::LoadPage(int index, std::int32_t offset) {
    if (offset == header_.NextPageOffset)
        return AppendPage(index);
    return LoadStoredPage(index, offset);
}

TPageRef TIndexFile::HandOut(int index, TPage& cached) {
    // The journal entry is made before the caller gets the page, while it still holds its state
    // from before the change.
    Keep(index, cached.Offset(), &cached);
    cached.Pin();
    return TPageRef(&cached);
}

TPageRef TIndexFile::LoadCachedPage(int index, std::int32_t offset, TPageUse use) {
    journal_.Step();
    RequireUsableIndex(index);
    // The range is tested before the cache is asked, so a stale offset gives an empty reference.
    // An unusable index still raises.
    TPage* cached = IsPageOffset(offset) ? cache_.Find(index, offset, use) : nullptr;
    return cached != nullptr ? HandOut(index, *cached) : TPageRef();
}

TPageRef TIndexFile::LoadStoredPage(int index, std::int32_t offset) {
    journal_.Step();
    RequireUsableIndex(index);
    if (!IsPageOffset(offset))
        RaiseIndexCorrupt();
    if (TPage* cached = cache_.Find(index, offset))
        return HandOut(index, *cached);
    // A page belongs to one index. Caching it under two would give two copies whose writes
    // overwrite each other.
    if (cache_.HeldByOtherIndex(index, offset))
        RaiseIndexCorrupt();
    // The page is read into a local image before an object is obtained, since obtaining one may
    // flush pages or take one over; a short read therefore costs the cache nothing.
    std::array<std::uint8_t, kIndexBlockSize> image{};
    if (ReadAt(offset, image.data(), kIndexBlockSize, true) != kIndexBlockSize) {
        RaiseIndexCorrupt();
    }
    Scramble(image);
    auto page = ObtainPageObject(index);
    // SetUp comes before decoding because the descriptor supplies the key layout. An object that
    // fails to decode is given back to the cache rather than dropped.
    page->SetUp(index, header_.Descriptors[index], offset);
    if (!page->DecodePage(image)) {
        cache_.Recycle(std::move(page));
        RaiseIndexCorrupt();
    }
    Keep(index, offset, nullptr);
    return Install(std::move(page));
}

TPageRef TIndexFile::AppendPage(int index) {
    journal_.Step();
    RequireUsableIndex(index);
    if (header_.NextPageOffset > kMaxNextPageOffset)
        Raise(kTableFull);
    // Nothing can be cached beyond the file's pages unless the header lost
    // pages it had.
    if (cache_.HoldsOffset(header_.NextPageOffset))
        RaiseIndexCorrupt();
    auto page = ObtainPageObject(index);
    // Noted as new to the cache, so UndoChange discards it, while the restored header takes the
    // next page offset back. The header moves on after the steps that can raise. The file itself
    // grows when the page is flushed, and VerifyIndexHeader expects file length and next page
    // offset to agree.
    Keep(index, header_.NextPageOffset, nullptr);
    page->SetUp(index, header_.Descriptors[index], header_.NextPageOffset);
    page->MarkChanged();
    header_.NextPageOffset += kIndexBlockSize;
    MarkHeaderChanged();
    return Install(std::move(page));
}

TPageRef TIndexFile::LoadRoot(int index) {
    const std::int32_t root = RootPage(index);
    if (root == 0)
        return TPageRef();
    TPageRef page = LoadStoredPage(index, root);
    page->SetCurrentPosition(1);
    return page;
}

std::int32_t TIndexFile::FreePageLink(int index, std::int32_t offset) {
    if (!IsPageOffset(offset))
        RaiseIndexCorrupt();
    // The cache is asked first, as a page freed since the last flush has its link there and not
    // yet in the file.
    if (TPage* cached = cache_.Find(index, offset))
        return cached->Next();
    if (cache_.HeldByOtherIndex(index, offset))
        RaiseIndexCorrupt();
    std::array<std::uint8_t, kPageHeaderSize> bytes{};
    if (ReadAt(offset, bytes.data(), kPageHeaderSize, true) != kPageHeaderSize) {
        RaiseIndexCorrupt();
    }
    // The scrambler runs by position, so a page's first bytes unscramble
    // on their own.
    Scramble(bytes);
    return TPageHeader::DecodeFrom(bytes).Next;
}

// Takes the head of the free chain: with A linking to B, A is returned and B becomes the head. The
// link is read before SetUp prepares the page for its new use.
TPageRef TIndexFile::AllocatePage(int index) {
    journal_.Step();
    RequireUsableIndex(index);
    TIndexDescriptor& descriptor = header_.Descriptors[index];
    const std::int32_t head = descriptor.FreePage;
    if (head == 0)
        return AppendPage(index);
    const std::int32_t next = FreePageLink(index, head);
    if (next == head || (next != 0 && !IsPageOffset(next)))
        RaiseIndexCorrupt();
    TPage* page = cache_.Find(index, head);
    if (page != nullptr) {
        // A free page that somebody has pinned is both free and in use, which means the chain is
        // damaged.
        if (page->PinCount() > 0)
            RaiseIndexCorrupt();
        Keep(index, head, page);
        page->SetUp(index, descriptor, head);
    } else {
        // The old contents of a free page are of no use, so an uncached one gets a new object
        // without being read.
        auto fresh = ObtainPageObject(index);
        Keep(index, head, nullptr);
        fresh->SetUp(index, descriptor, head);
        page = cache_.Insert(std::move(fresh));
    }
    page->Pin();
    page->MarkChanged();
    descriptor.FreePage = next;
    MarkHeaderChanged();
    return TPageRef(page);
}

void TIndexFile::BeginChange(const TChangeStep* step) {
    // Page links and counters are saved, not index definitions, so indexes must not be added or
    // removed while a change is open.
    headerBefore_ = TIndexHeaderLinks::Of(header_);
    headerChangedBefore_ = headerChanged_;
    journal_.Open(step);
}

// A changed page keeps a copy, because its contents exist nowhere else. An unchanged one needs
// none: the file still has it, and an undo can drop it from the cache.
void TIndexFile::Keep(int index, std::int32_t offset, TPage* cached) {
    const bool changed = cached != nullptr && cached->Changed();
    if (auto* entry = journal_.Enter(PageKey(index, offset), changed); entry != nullptr && changed)
        cached->KeepBefore(entry->Before);
}

TPage* TIndexFile::JournalPage(std::int64_t key) {
    return cache_.Peek(static_cast<int>(key >> 32), static_cast<std::int32_t>(key & 0xFFFFFFFF));
}

// Drops the kept copies; the changed pages stay in the cache for a later flush. The journal closes
// last because the walk needs its entries.
void TIndexFile::EndChange() {
    journal_.EachEntry([this](const auto& entry) {
        if (TPage* page = entry.Kept ? JournalPage(entry.Key) : nullptr)
            page->StopKeeping();
    });
    journal_.Close();
}

// Pages that were changed before return to their kept contents; the others are discarded and read
// again when needed. This works because held pages are not flushed, so the file still has their
// earlier state.
void TIndexFile::UndoChange() {
    journal_.UndoEach([this](const auto& entry) {
        TPage* page = JournalPage(entry.Key);
        if (page == nullptr)
            return;
        if (entry.Kept)
            page->RevertToKept();
        else
            cache_.Discard(page);
    });
    headerBefore_.RestoreInto(header_);
    headerChanged_ = headerChangedBefore_;
    journal_.Close();
}

// Puts the page at the front of its index's chain, using the next link as chain link. The sibling
// links are overwritten, so the caller must have relinked the neighbours before. No journal entry
// is made here; the page is expected to come from one of the loading methods.
void TIndexFile::FreePage(TPage& page) {
    TIndexDescriptor& descriptor = header_.Descriptors[page.IndexNumber()];
    page.RemoveAllEntries();
    page.SetPrevious(0);
    page.SetNext(descriptor.FreePage);
    page.SetFreed(true);
    descriptor.FreePage = page.Offset();
    MarkHeaderChanged();
}

bool TIndexFile::HeldByChange(const TPage& page) const {
    return journal_.Holds(PageKey(page.IndexNumber(), page.Offset()));
}

void TIndexFile::FlushPages() {
    std::vector<int> indexes;
    for (int i = 0; i <= header_.SecondaryCount && i < kDescriptorSlots; ++i)
        indexes.push_back(i);
    // When the count reaches the record-state slot, the loop above has listed it already, and a
    // second entry would name its pages twice.
    if (header_.SecondaryCount < kRecordStateIndex)
        indexes.push_back(kRecordStateIndex);
    std::vector<TPage*> pages = cache_.ChangedPages(indexes);
    std::erase_if(pages, [this](const TPage* page) { return HeldByChange(*page); });
    WritePages(pages);
}

void TIndexFile::FlushOldestPages(int index) {
    std::vector<TPage*> pages = cache_.OldestChangedPages(
        index, kPagesPerFlushWrite, [this](const TPage& page) { return !HeldByChange(page); });
    // The pages were picked by age; WritePages can join neighbours only when they come in offset
    // order.
    std::sort(pages.begin(), pages.end(),
              [](const TPage* a, const TPage* b) { return a->Offset() < b->Offset(); });
    WritePages(pages);
}

void TIndexFile::WritePages(const std::vector<TPage*>& pages) {
    if (pages.empty())
        return;
    // Runs of adjacent pages go out in pieces of a bounded size, so that a
    // large cache flushed at once needs no buffer of its own size.
    std::vector<std::uint8_t> images(std::min(pages.size(), kPagesPerFlushWrite) *
                                     static_cast<std::size_t>(kIndexBlockSize));
    std::size_t pieceStart = 0;
    // Pages are encoded into the buffer until a gap, a full piece or the end. Pages at blocks 3,
    // 4, 5 and 9 go out as one write of three and one of one; 150 adjacent pages go out as 64, 64
    // and 22.
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const auto image = std::span<std::uint8_t, kIndexBlockSize>(
            images.data() + (i - pieceStart) * kIndexBlockSize, kIndexBlockSize);
        if (!pages[i]->EncodePage(image))
            RaiseIndexCorrupt();
        Scramble(image);
        const bool pieceEnds = i + 1 == pages.size() || i + 1 - pieceStart == kPagesPerFlushWrite ||
                               pages[i + 1]->Offset() != pages[i]->Offset() + kIndexBlockSize;
        if (!pieceEnds)
            continue;
        WriteAt(pages[pieceStart]->Offset(), images.data(),
                static_cast<std::int32_t>((i + 1 - pieceStart) * kIndexBlockSize));
        pieceStart = i + 1;
    }
    // Marked after the last write, so an error midway leaves the whole list changed and due to be
    // written again.
    for (TPage* page : pages)
        page->MarkUnchanged();
}

// Index definitions survive; page links and the record count are reset. The record-state index has
// its own lines because the loop stops at the last secondary index.
void TIndexFile::EmptyIndexFile() {
    DropPageCache();
    SeekTo(kIndexBlockSize, SeekOrigin::Begin);
    WriteBytes(nullptr, 0);
    header_.NextPageOffset = kIndexBlockSize;
    header_.RecordCount = 0;
    for (int i = 0; i <= header_.SecondaryCount && i < kDescriptorSlots; ++i) {
        header_.Descriptors[i].RootPage = 0;
        header_.Descriptors[i].FreePage = 0;
    }
    header_.Descriptors[kRecordStateIndex].RootPage = 0;
    header_.Descriptors[kRecordStateIndex].FreePage = 0;
    MarkHeaderChanged();
}

bool TIndexFile::LockHeaderForRead() {
    static thread_local std::minstd_rand random(std::random_device{}());
    std::uniform_int_distribution<std::int64_t> spread(1, kReaderSpread);
    return RetryLock([&] {
        // A new byte is drawn at each try, so readers that collide soon part. The position is kept
        // for the unlock in a single field, so one read lock can be held at a time, and unlocking
        // is right only after true was returned.
        headerReadLockAt_ = kLockTop - spread(random);
        return LockRegion(headerReadLockAt_, 1);
    });
}

void TIndexFile::UnlockHeaderForRead() {
    UnlockRegion(headerReadLockAt_, 1);
}

bool TIndexFile::LockForWrite() {
    return RetryLock([&] { return LockRegion(kWriteLockAt, kWriteLockLength); });
}

void TIndexFile::UnlockForWrite() {
    UnlockRegion(kWriteLockAt, kWriteLockLength);
}

}  // namespace qm::engine
