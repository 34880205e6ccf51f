#include "engine/data_file.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <limits>
#include <set>
#include <thread>

#include "engine/ansi_case.h"
#include "engine/engine_error.h"
#include "engine/engine_error_codes.h"
#include "engine/field_text.h"
#include "engine/index_key.h"
#include "engine/name_text.h"
#include "engine/record_scramble.h"
#include "engine/table_password.h"

namespace qm::engine {
namespace {

// Divided by the record size this gives the cache capacity: 100-byte records get 1310 entries. The
// entry cap below takes over for records shorter than 16 bytes.
constexpr std::int64_t kRecordCacheBytes = 131070;
constexpr std::size_t kMaxRecordCacheEntries = 8191;
constexpr std::int64_t kReadAheadBytes = 65535;
// A cache holding changes for a transaction grows by this many entries
// when it has no buffer to spare.
constexpr std::size_t kHeldChangesGrowth = 255;
// Lock positions count down from here. The table write lock takes this byte, and record n takes
// the byte at 2147483646 - n, so the two kinds cannot collide for positive record numbers.
constexpr std::int64_t kLastLockByte = 2147483647;
constexpr int kWriteLockRetries = 8192;
constexpr auto kWriteLockPause = std::chrono::milliseconds(3);
constexpr std::uint32_t kMinBlobBlockSize = 64;
// The header's time field counts days from 1899-12-30 and then has this
// subtracted, as the engine always wrote it.
constexpr double kWriteTimeBias = 693594.0;

// Takes the whole days from the local calendar date and the fraction from the local time of day.
// Noon on day 45000 after 1899-12-30 gives 45000.5 - 693594 = -648593.5, so present-day values are
// negative.
double LocalWriteTime() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    const auto day = DayNumberOf(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    // The milliseconds come from the epoch count because std::tm stops at whole seconds.
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    const double secondsOfDay = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec +
                                static_cast<double>(millis) / 1000.0;
    // A date without a day number counts as day zero, which leaves just the time of day.
    const double daysSince1899 =
        static_cast<double>(day.value_or(kTimeOnlyDayNumber) - kTimeOnlyDayNumber) +
        secondsOfDay / 86400.0;
    return daysSince1899 - kWriteTimeBias;
}

}  // namespace

TDataFile::TDataFile(TDataFileOwner& owner, TFileList& list) : TFileHandler(list), owner_(owner) {}

TDataFile::~TDataFile() = default;

// The zero test covers a header that has not been filled yet and keeps the division valid. The
// capacity follows the record size, so it has to be worked out again whenever another header
// layout is taken.
std::size_t TDataFile::NormalCacheCapacity() const {
    if (header_.RecordSize == 0)
        return kMaxRecordCacheEntries;
    return std::min<std::size_t>(kRecordCacheBytes / header_.RecordSize, kMaxRecordCacheEntries);
}

// Counts slots, not bytes: 100-byte records give 655. The floor of 1 lets a single record be read
// whatever its size.
std::int32_t TDataFile::ReadAheadLimit() const {
    if (header_.RecordSize == 0)
        return 1;
    return std::max<std::int32_t>(1,
                                  static_cast<std::int32_t>(kReadAheadBytes / header_.RecordSize));
}

// Call this after header_ is in place, since the capacity is derived from its record size.
void TDataFile::ResetCacheSettings() {
    cache_.SetCapacity(NormalCacheCapacity());
    statistics_ = DataFileStatistics{};
    run_ = Run{};
}

std::int64_t TDataFile::SlotOffsetOf(std::int32_t number) const {
    return SlotOffset(header_.FieldCount, header_.RecordSize, number);
}

// Builds the new header in a local and runs the limit checks on it first, so a refused definition
// leaves the current header, cache and file as they were. The new header and descriptors are just
// marked modified here; WriteDataHeader and WriteDescriptors put them in the file.
void TDataFile::CreateDataFile(const DataFileDefinition& definition) {
    if (!LanguageSupported(definition.Language))
        Raise(kLanguageUnavailable);
    if (definition.Fields.size() > DataHeader::kMaxFieldCount)
        Raise(kFieldLimits);
    DataHeader header;
    header.Language = definition.Language;
    header.SortOrder = definition.SortOrder;
    header.DefinitionMajorVersion = definition.DefinitionMajorVersion;
    header.DefinitionMinorVersion = definition.DefinitionMinorVersion;
    header.Encrypted = definition.Encrypted ? 1 : 0;
    // Cut one short of the field's width; a longer description loses its tail without an error.
    header.Description = definition.Description.substr(0, DataHeader::kDescriptionWidth - 1);
    if (definition.Encrypted) {
        header.PasswordArea = SealPassword(definition.Password);
        // The header keeps the description scrambled in memory too, so EncodeTo needs no special
        // case and Description() unscrambles a copy.
        ScrambleBytes(
            {reinterpret_cast<std::uint8_t*>(header.Description.data()), header.Description.size()},
            kDescriptionScrambleStart);
    }
    header.FieldCount = static_cast<std::uint16_t>(definition.Fields.size());
    header.BlobBlockSize = definition.BlobBlockSize;
    for (const FieldDescriptor& field : definition.Fields) {
        if (field.Type != kFieldBlob)
            continue;
        // Tested before the increment, so a table may have exactly kMaxBlobFieldCount blob fields
        // and the next one is refused.
        if (header.BlobFieldCount == DataHeader::kMaxBlobFieldCount)
            Raise(kBlobSettings);
        ++header.BlobFieldCount;
    }
    // Summed in 64 bits and checked before it is narrowed to the header's 16-bit size; narrowing
    // first could let an oversized record wrap to a small number.
    const std::int64_t recordSize = RecordSizeOf(definition.Fields);
    if (recordSize > kMaxRecordSize)
        Raise(kRecordTooBig);
    header.Version = DataHeader::kFormatVersion;
    // Slots are numbered from 1 and this is the number after the last one, so 1 means an empty
    // file.
    header.NextRecordNumber = 1;
    header.RecordSize = static_cast<std::uint16_t>(recordSize);
    header.Modified = true;

    // Buffers of an earlier layout must be gone before the new header and record size take effect.
    DropRecordCache();
    CreateNamedFile();
    header_ = std::move(header);
    lastCoversSlots_.reset();
    descriptors_ = definition.Fields;
    descriptorsModified_ = true;
    ResetCacheSettings();
}

// The order is fixed: the header gives the descriptor count, and the descriptors must be sized
// before ReadDescriptors fills them. Just the basic limits are tested here; the full checks are in
// VerifyDataFile, which this does not call.
void TDataFile::OpenDataFile() {
    OpenNamedFile();
    try {
        ReadDataHeader();
        // The field limit bounds the block about to be allocated, and the lower bound on the
        // record size keeps later divisions by it away from zero.
        if (header_.FieldCount > DataHeader::kMaxFieldCount ||
            header_.RecordSize < RecordHeader::kSize) {
            Raise(kHeaderCorrupt);
        }
        descriptors_.assign(header_.FieldCount, FieldDescriptor{});
        ReadDescriptors();
        ResetCacheSettings();
    } catch (...) {
        try {
            CloseDataFile();
        } catch (const EEngineError&) {
            // The open's own failure is the one to report.
        }
        throw;
    }
}

// Dirty buffers are dropped unwritten, so FlushRecords must have run if their changes are to be
// kept. Closing a file that is not open does nothing. Clearing the descriptors also lets a later
// open take a header with another layout, which StoredHeader would otherwise refuse.
void TDataFile::CloseDataFile() {
    if (!IsOpen())
        return;
    descriptors_.clear();
    DropRecordCache();
    CloseNamedFile();
}

// Reads and decodes the header in the file without touching header_, so the caller can compare the
// two before replacing anything.
DataHeader TDataFile::StoredHeader() {
    std::array<std::uint8_t, DataHeader::kSize> image{};
    ReadAt(0, image.data(), DataHeader::kSize, false);
    DataHeader stored;
    if (!stored.DecodeFrom(image))
        Raise(kHeaderCorrupt);
    // Cached buffers and descriptors are sized by the layout they were made
    // for; a header that changes it cannot be taken while they exist.
    const bool layoutChanged =
        stored.FieldCount != header_.FieldCount || stored.RecordSize != header_.RecordSize;
    if (!descriptors_.empty() && layoutChanged)
        Raise(kHeaderCorrupt);
    return stored;
}

// Replaces header_ outright; changes to it that were not written are lost.
void TDataFile::ReadDataHeader() {
    header_ = StoredHeader();
    lastCoversSlots_.reset();
}

// Relies on WriteDataHeader raising the counter with each write. The test is for a difference, not
// for a larger value, because EmptyDataFile starts the counter again at 0. When the counters
// differ the whole header in memory is replaced, unsaved changes included.
bool TDataFile::HeaderChanged() {
    DataHeader stored = StoredHeader();
    if (stored.ChangeCounter == header_.ChangeCounter)
        return false;
    header_ = std::move(stored);
    lastCoversSlots_.reset();
    return true;
}

// With `force` an unmodified header is written as well, and its counter still goes up, so other
// openers will see a change.
void TDataFile::WriteDataHeader(bool force) {
    if (!force && !header_.Modified)
        return;
    ++header_.ChangeCounter;
    header_.EngineVersionStamp = DataHeader::kEngineVersionStamp;
    header_.WriteTime = LocalWriteTime();
    std::array<std::uint8_t, DataHeader::kSize> image{};
    header_.EncodeTo(image);
    WriteAt(0, image.data(), DataHeader::kSize);
    // Cleared after the write, so a write that raises leaves the header marked for another try.
    header_.Modified = false;
}

// Serves both directions: reading and writing run the same scramble over the block. The stamp held
// in header_ at the time of the call picks the length. With a stamp of 0 a block of 70000 bytes
// has its first 4464 bytes scrambled, and one of exactly 65536 bytes has none.
void TDataFile::ScrambleDescriptorBlock(std::span<std::uint8_t> block) const {
    if (!Encrypted())
        return;
    // Older engines scrambled only the low 16 bits' worth of the block.
    const std::size_t length =
        header_.EngineVersionStamp == 0 ? block.size() % 65536 : block.size();
    ScrambleBytes(block.first(length), kRecordScrambleStart);
}

// Takes the number of descriptors from the size of descriptors_, which the caller must have set
// from the header beforehand.
void TDataFile::ReadDescriptors() {
    const std::size_t count = descriptors_.size();
    std::vector<std::uint8_t> block(count * FieldDescriptor::kSize);
    ReadAt(DescriptorOffset(1), block.data(), static_cast<std::int32_t>(block.size()), false);
    ScrambleDescriptorBlock(block);
    for (std::size_t i = 0; i < count; ++i) {
        const auto image = std::span<const std::uint8_t>(block).subspan(i * FieldDescriptor::kSize,
                                                                        FieldDescriptor::kSize);
        if (!descriptors_[i].DecodeFrom(image))
            Raise(kHeaderCorrupt);
    }
    descriptorsModified_ = false;
}

// Rewrites the whole block even when one field changed. The flag is cleared last, so that a failed
// write can be repeated.
void TDataFile::WriteDescriptors() {
    if (!descriptorsModified_)
        return;
    std::vector<std::uint8_t> block(descriptors_.size() * FieldDescriptor::kSize);
    for (std::size_t i = 0; i < descriptors_.size(); ++i) {
        descriptors_[i].EncodeTo(std::span<std::uint8_t>(block)
                                     .subspan(i * FieldDescriptor::kSize)
                                     .first<FieldDescriptor::kSize>());
    }
    ScrambleDescriptorBlock(block);
    WriteAt(DescriptorOffset(1), block.data(), static_cast<std::int32_t>(block.size()));
    descriptorsModified_ = false;
}

// Finds a buffer in order of cost: a spare while the cache has room, then the least recently used
// clean one, then a clean one gained by flushing, and last a larger cache. The buffer returned is
// reset to `number` but is not in the cache; the caller inserts it with CacheRecord.
std::unique_ptr<TRecord> TDataFile::TakeCacheBuffer(std::int32_t number) {
    if (!cache_.Full()) {
        auto record = spares_.Take();
        record->Reset(number);
        return record;
    }
    TRecord* victim = cache_.LeastRecentlyUsedClean();
    // While the owner holds changes nothing is flushed here, because that would put an unfinished
    // transaction's records into the file. Even after a flush there may be no victim, since pinned
    // and journaled buffers are passed over.
    if (victim == nullptr && !owner_.HoldingChanges()) {
        FlushRecords();
        victim = cache_.LeastRecentlyUsedClean();
    }
    if (victim != nullptr) {
        auto record = cache_.Remove(victim);
        record->Reset(number);
        return record;
    }
    // The buffers an open change took in hand stay until it ends.
    if (!owner_.HoldingChanges() && !journal_.IsOpen())
        Raise(kDataCorrupt);
    // Growing is the way out when no buffer may be given up; a capacity of 1310 becomes 1565.
    // TrimRecordCache brings it back to normal.
    cache_.SetCapacity(cache_.Capacity() + kHeldChangesGrowth);
    auto record = spares_.Take();
    record->Reset(number);
    return record;
}

// The cache takes ownership, and the pointer returned is borrowed from it.
TRecord* TDataFile::CacheRecord(std::unique_ptr<TRecord> buffer) {
    // A slot cached twice can only come from a damaged header.
    TRecord* record = cache_.Insert(std::move(buffer));
    if (record == nullptr)
        Raise(kDataCorrupt);
    return record;
}

TRecord* TDataFile::AppendSlot() {
    const std::int64_t number = header_.NextRecordNumber;
    if (number + 1 > kRecordNumberLimit || number * header_.RecordSize > kSlotBytesLimit) {
        Raise(kTableFull);
    }
    // Cached before the journal notes it, so that a slot found cached
    // already is refused before the change counts it as its own.
    TRecord* record = CacheRecord(TakeCacheBuffer(header_.NextRecordNumber));
    record->Clear();
    Keep(header_.NextRecordNumber, nullptr);
    record->Pin();
    ++statistics_.CacheHits;
    ++header_.NextRecordNumber;
    MarkHeaderModified();
    return record;
}

// Picks how many slots to read at once: the least of what is wanted, the byte limit and the slots
// left in that direction. Going forward from 95 with NextRecordNumber at 101 leaves 6; going
// backward from 4 leaves 4, slots 1 to 4. A cursor asking for 0 still gets 1.
std::int32_t TDataFile::RunLength(TDataFileCursor* cursor, std::int32_t number,
                                  FetchDirection direction, bool cursorChoosesRun, bool readAhead) {
    if (!readAhead)
        return 1;
    const std::int32_t available =
        direction == FetchDirection::Forward ? header_.NextRecordNumber - number : number;
    const std::int32_t wanted =
        cursorChoosesRun && cursor != nullptr ? cursor->ReadAheadCount() : ReadAheadLimit();
    return std::clamp(std::min({wanted, ReadAheadLimit(), available}), 1, ReadAheadLimit());
}

// Reads `count` slots into the staging buffer with one call and installs them in the cache.
// Returns the record for `number`, or null when the read stopped short of it.
TRecord* TDataFile::ReadRun(std::int32_t number, std::int32_t first, std::int32_t count) {
    const std::int32_t recordSize = header_.RecordSize;
    const std::int64_t bytes = static_cast<std::int64_t>(count) * recordSize;
    readStaging_.Grow(bytes);
    const std::int32_t read = ReadAt(SlotOffsetOf(first), readStaging_.Data(),
                                     static_cast<std::int32_t>(bytes), owner_.AcceptsShortReads());
    ++statistics_.RunReads;
    // A slot that was cut off is not installed: 250 bytes of 100-byte records yield two.
    const std::int32_t whole = read / recordSize;
    // Installing may need a buffer and so trigger FlushRecords. Marking the run keeps its dirty
    // slots out of that flush; once written they would count as clean, and the older bytes already
    // in staging would then be loaded over them.
    run_ = Run{first, count};

    const auto install = [&](std::int32_t slot) {
        auto bytesOfSlot =
            std::span<std::uint8_t>(readStaging_.Data(), static_cast<std::size_t>(bytes))
                .subspan(static_cast<std::size_t>(slot - first) * recordSize,
                         static_cast<std::size_t>(recordSize));
        if (Encrypted())
            ScrambleBytes(bytesOfSlot, kRecordScrambleStart);
        TRecord* record = cache_.Find(slot);
        // A cached copy that is dirty or pinned stays as it is, because it holds newer data or
        // someone is using it. An idle clean copy is refreshed from the file.
        if (record == nullptr) {
            record = CacheRecord(TakeCacheBuffer(slot));
            record->LoadFromFile(bytesOfSlot);
        } else if (!record->Dirty() && !record->Pinned()) {
            record->LoadFromFile(bytesOfSlot);
        }
        return record;
    };
    // Install the asked-for slot last, so that it ends up most recent.
    for (std::int32_t i = 0; i < whole; ++i) {
        if (first + i != number)
            install(first + i);
    }
    TRecord* asked = number - first < whole ? install(number) : nullptr;
    run_ = Run{};
    return asked;
}

// Tries four things in order: append when `number` is the next free one, the cache, an empty
// result when others have changed the table, and the file. With NextRecordNumber at 101, asking
// for 101 creates a slot and asking for 102 raises. A record returned is pinned, and the caller
// must unpin it.
FetchResult TDataFile::FetchRecord(TDataFileCursor* cursor, std::int32_t number,
                                   FetchDirection direction, bool cursorChoosesRun,
                                   bool readAhead) {
    if (number <= 0)
        Raise(kDataCorrupt);
    journal_.Step();
    if (number == header_.NextRecordNumber)
        return FetchResult{AppendSlot()};
    if (TRecord* cached = cache_.Find(number)) {
        ++statistics_.CacheHits;
        Keep(number, cached);
        cached->Pin();
        return FetchResult{cached};
    }
    // Stands before the range check because others may have added slots that header_ does not
    // count yet. The cursor then gets an empty result to act on instead of an error about damage.
    if (cursor != nullptr && !owner_.StrictChangeDetection() && cursor->TableChangedByOthers()) {
        return FetchResult{};
    }
    if (number >= header_.NextRecordNumber)
        Raise(kDataCorrupt);
    const std::int32_t count = RunLength(cursor, number, direction, cursorChoosesRun, readAhead);
    // A backward run ends at the asked slot: number 50 with a count of 10 reads slots 41 to 50.
    const std::int32_t first = direction == FetchDirection::Forward ? number : number - count + 1;
    TRecord* record = ReadRun(number, first, count);
    if (record == nullptr || record->RecordNumber() != number)
        Raise(kDataCorrupt);
    // No image is needed, since the buffer was just loaded and the file still holds the same
    // bytes.
    Keep(number, nullptr);
    record->Pin();
    return FetchResult{record};
}

void TDataFile::ReadRecordImage(std::int32_t number, std::span<std::uint8_t> image) {
    if (number <= 0 || number >= header_.NextRecordNumber)
        Raise(kDataCorrupt);
    if (const TRecord* cached = cache_.Find(number)) {
        const auto bytes = cached->Image();
        std::copy_n(bytes.begin(), std::min(bytes.size(), image.size()), image.begin());
        return;
    }
    const std::int32_t recordSize = header_.RecordSize;
    // A whole record is read where it is wanted; a shorter image takes
    // the record's first bytes through the staging buffer.
    const bool whole = image.size() >= static_cast<std::size_t>(recordSize);
    if (!whole)
        readStaging_.Grow(recordSize);
    const std::span<std::uint8_t> slot(whole ? image.data() : readStaging_.Data(),
                                       static_cast<std::size_t>(recordSize));
    if (ReadAt(SlotOffsetOf(number), slot.data(), recordSize, owner_.AcceptsShortReads()) !=
        recordSize) {
        Raise(kDataCorrupt);
    }
    if (Encrypted())
        ScrambleBytes(slot, kRecordScrambleStart);
    if (whole)
        SlotIntoImage(number, image);
    else
        ImageFromSlot(slot, number, image);
}

// Reuses the slot at the head of the deleted chain when it can, else appends one. If the head is 7
// and slot 7 links to 3, slot 7 is returned and 3 becomes the head. A reused record still carries
// its deleted mark, and either kind comes back pinned.
FetchResult TDataFile::AllocateRecord(TDataFileCursor* cursor) {
    const std::int32_t head = header_.DeletedChainHead;
    // A chain head that cannot be a slot of this file is damage; the chain
    // is abandoned rather than trusted.
    const bool reuse = head > 0 && head < header_.NextRecordNumber && owner_.HasPrimaryIndex();
    FetchResult result = FetchRecord(cursor, reuse ? head : header_.NextRecordNumber,
                                     FetchDirection::Forward, false, false);
    if (result.Retry())
        return result;
    if (reuse && !result.Record->IsDeleted()) {
        // The chain led to a live record: never hand it out as free.
        result.Record->Unpin();
        header_.DeletedChainHead = 0;
        MarkHeaderModified();
        // The head is now 0, so this second pass appends and the recursion goes no deeper.
        return AllocateRecord(cursor);
    }
    const std::int32_t newHead = result.Record->ChainLink();
    if (newHead != head) {
        header_.DeletedChainHead = newHead;
        MarkHeaderModified();
    }
    return result;
}

// Pushes the slot onto the front of the chain, so the last one deleted is the first reused: with
// head 3, deleting 7 links 7 to 3 and makes 7 the head. The record must not be on the chain
// already, or the links would form a loop. Without a primary index the link is 0 and the chain
// starts over at this slot.
void TDataFile::DeleteRecordSlot(TRecord& record) {
    record.MarkDeleted();
    const bool chainUsable = header_.DeletedChainHead != 0 && owner_.HasPrimaryIndex();
    record.SetChainLink(chainUsable ? header_.DeletedChainHead : 0);
    header_.DeletedChainHead = record.RecordNumber();
    MarkHeaderModified();
}

// Writes the group with one call at the offset of its first record, so it must be non-empty and
// its numbers consecutive. Scrambling is done in staging, which leaves the cached images readable.
void TDataFile::WriteGroup(const std::vector<TRecord*>& group) {
    const std::size_t recordSize = static_cast<std::size_t>(header_.RecordSize);
    writeStaging_.Grow(static_cast<std::int64_t>(group.size() * recordSize));
    std::span<std::uint8_t> staging(writeStaging_.Data(), group.size() * recordSize);
    for (std::size_t i = 0; i < group.size(); ++i) {
        const auto slot = staging.subspan(i * recordSize, recordSize);
        group[i]->StoreToFile(slot);
        if (Encrypted())
            ScrambleBytes(slot, kRecordScrambleStart);
    }
    WriteAt(SlotOffsetOf(group.front()->RecordNumber()), staging.data(),
            static_cast<std::int32_t>(staging.size()));
    ++statistics_.RunWrites;
    // Only a buffer whose bytes reached the file is clean.
    for (TRecord* record : group)
        record->MarkClean();
}

// Walks the cache in number order and joins neighbouring dirty records: 4, 5, 6 and 9 take two
// writes, 4 to 6 and then 9. Returns whether anything was written. The header is not written here.
bool TDataFile::FlushRecords() {
    // WriteGroup passes its length as a 32-bit value, so a group is capped at what fits in one.
    const std::size_t maxGroup = std::max<std::size_t>(
        1, static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()) /
               std::max<std::size_t>(1, header_.RecordSize));
    bool wrote = false;
    std::vector<TRecord*> group;
    for (TRecord* record : cache_.InNumberOrder()) {
        // Pinned records may still be changing under their user, records in the current run would
        // be overwritten from staging, and journaled ones belong to a change that may yet be
        // undone.
        if (!record->Dirty() || record->Pinned() || run_.Covers(record->RecordNumber()) ||
            journal_.Holds(record->RecordNumber()))
            continue;
        const bool follows = !group.empty() &&
                             group.back()->RecordNumber() + 1 == record->RecordNumber() &&
                             group.size() < maxGroup;
        if (!group.empty() && !follows) {
            WriteGroup(group);
            group.clear();
        }
        group.push_back(record);
        wrote = true;
    }
    if (!group.empty())
        WriteGroup(group);
    return wrote;
}

// Throws away unwritten changes as well; the buffers are kept as spares for reuse.
void TDataFile::DropRecordCache() {
    for (auto& record : cache_.TakeAll())
        spares_.Give(std::move(record));
}

// Gives back the extra entries TakeCacheBuffer added while changes were held.
void TDataFile::TrimRecordCache() {
    cache_.SetCapacity(NormalCacheCapacity());
    for (auto& record : cache_.TrimTo(cache_.Capacity()))
        spares_.Give(std::move(record));
}

// The zero-length write at the first slot's offset ends the file there, leaving header and
// descriptors in place. Numbering and auto-increment start over, but BlobStamp is left to run on.
// The reset header still has to be written.
void TDataFile::EmptyDataFile() {
    WriteAt(FirstSlotOffset(header_.FieldCount), nullptr, 0);
    // Buffers of slots that no longer exist must never be written back.
    DropRecordCache();
    header_.ChangeCounter = 0;
    header_.DeletedChainHead = 0;
    header_.NextRecordNumber = 1;
    header_.LastAutoIncValue = 0;
    lastCoversSlots_.reset();
    MarkHeaderModified();
}

// The header copy is what lets UndoChange take back appended slots, chain changes and counters in
// one step.
void TDataFile::BeginChange(const TChangeStep* step) {
    headerBefore_ = header_;
    journal_.Open(step);
}

// Saves an image just for a dirty buffer, whose contents exist nowhere else. For a clean, new or
// freshly read one the entry alone is enough.
void TDataFile::Keep(std::int32_t number, const TRecord* cached) {
    const bool dirty = cached != nullptr && cached->Dirty();
    if (auto* entry = journal_.Enter(number, dirty); entry != nullptr && dirty) {
        const auto image = cached->Image();
        entry->Before.assign(image.begin(), image.end());
    }
}

// Restores the touched slots in the cache first, then the header, then closes the journal. It
// writes nothing to the file.
void TDataFile::UndoChange() {
    journal_.UndoEach([this](const auto& entry) {
        TRecord* record = cache_.Find(static_cast<std::int32_t>(entry.Key));
        if (record == nullptr)
            return;
        if (!entry.Kept) {
            // The file still has the earlier bytes, because flushing skips journaled records, so a
            // later fetch reads them again. The removed buffer is destroyed here, and pointers to
            // it must not be used afterwards.
            cache_.Remove(record);
            return;
        }
        std::copy(entry.Before.begin(), entry.Before.end(), record->Image().begin());
        // The restored image was not in the file before the change began, so it still has to be
        // flushed.
        record->MarkDirty();
    });
    header_ = headerBefore_;
    journal_.Close();
}

// After 2147483647 the count goes back to 0 and is raised at once, so the next value is 1.
std::int32_t TDataFile::NextAutoIncValue() {
    if (header_.LastAutoIncValue == std::numeric_limits<std::int32_t>::max()) {
        header_.LastAutoIncValue = 0;
        lastCoversSlots_.reset();
    }
    ++header_.LastAutoIncValue;
    MarkHeaderModified();
    return header_.LastAutoIncValue;
}

void TDataFile::SetLastAutoIncValue(std::int32_t value) {
    if (header_.LastAutoIncValue == value)
        return;
    // Raising the value leaves lastCoversSlots_ standing; lowering it clears what was found for
    // the higher value.
    if (value < header_.LastAutoIncValue)
        lastCoversSlots_.reset();
    header_.LastAutoIncValue = value;
    MarkHeaderModified();
}

// Wraps like NextAutoIncValue: 2147483647 is followed by 1, not 0.
std::int32_t TDataFile::NextBlobStamp() {
    if (header_.BlobStamp == std::numeric_limits<std::int32_t>::max())
        header_.BlobStamp = 0;
    ++header_.BlobStamp;
    MarkHeaderModified();
    return header_.BlobStamp;
}

// Encodes the header in memory, including changes not yet written.
std::array<std::uint8_t, DataHeader::kSize> TDataFile::HeaderImage() const {
    std::array<std::uint8_t, DataHeader::kSize> image{};
    header_.EncodeTo(image);
    return image;
}

std::string TDataFile::Description() const {
    std::string text = header_.Description;
    if (Encrypted()) {
        ScrambleBytes({reinterpret_cast<std::uint8_t*>(text.data()), text.size()},
                      kDescriptionScrambleStart);
    }
    return text;
}

// A table that is not encrypted accepts whatever password is given.
bool TDataFile::PasswordMatches(std::string_view password) const {
    if (!Encrypted())
        return true;
    return PasswordOpens(header_.PasswordArea, password);
}

// Positions count from 1, so 0 and anything past the last field raise an error that names the file
// and the position.
const FieldDescriptor& TDataFile::Descriptor(std::int32_t position) const {
    if (position < 1 || position > static_cast<std::int32_t>(descriptors_.size())) {
        RaiseRecorded(kInvalidField, FileName(), std::to_string(position), "", "");
    }
    return descriptors_[static_cast<std::size_t>(position - 1)];
}

const FieldDescriptor* TDataFile::DescriptorByNumber(std::int32_t fieldNumber) const {
    const auto found = std::find_if(descriptors_.begin(), descriptors_.end(),
                                    [&](const auto& d) { return d.FieldNumber == fieldNumber; });
    return found == descriptors_.end() ? nullptr : &*found;
}

// Both names go through UpperTrimmedName, the same form VerifyDescriptors uses to find duplicates.
// Null means there is no such field.
const FieldDescriptor* TDataFile::DescriptorByName(std::string_view name) const {
    const std::string wanted = UpperTrimmedName(name);
    const auto found = std::find_if(descriptors_.begin(), descriptors_.end(), [&](const auto& d) {
        return UpperTrimmedName(d.Name) == wanted;
    });
    return found == descriptors_.end() ? nullptr : &*found;
}

// Copies what can change without moving data in the slots. Type, Offset and DeclaredDecimals stay,
// so existing records keep their layout. The file is unchanged until WriteDescriptors runs.
void TDataFile::ReviseDescriptor(std::int32_t position, const FieldDescriptor& revised) {
    Descriptor(position);  // raises for a position outside the table
    FieldDescriptor& field = descriptors_[static_cast<std::size_t>(position - 1)];
    field.FieldNumber = revised.FieldNumber;
    field.Name = revised.Name;
    field.Description = revised.Description;
    field.Subtype = revised.Subtype;
    field.Required = revised.Required;
    field.MinValue = revised.MinValue;
    field.MaxValue = revised.MaxValue;
    field.DefaultValue = revised.DefaultValue;
    descriptorsModified_ = true;
}

// Walks the fields in order with a running offset that starts after the record header. Areas of 10
// and 4 bytes must sit at kSize and kSize + 10, and RecordSize must then be kSize + 14. A gap, an
// overlap or a field number out of sequence raises kHeaderCorrupt.
void TDataFile::VerifyDescriptors() const {
    std::set<std::string> names;
    std::set<std::int16_t> numbers;
    std::int64_t nextOffset = RecordHeader::kSize;
    std::int32_t blobFields = 0;
    for (std::size_t i = 0; i < descriptors_.size(); ++i) {
        const FieldDescriptor& field = descriptors_[i];
        const std::string name = UpperTrimmedName(field.Name);
        const bool nameOk = !name.empty() && name.size() <= FieldDescriptor::kMaxNameLength &&
                            ValidFirstNameCharacter(static_cast<std::uint8_t>(name[0])) &&
                            names.insert(name).second;
        const bool textsOk = IsValidFieldText(field, field.MinValue) &&
                             IsValidFieldText(field, field.MaxValue) &&
                             IsValidFieldText(field, field.DefaultValue);
        // An auto-increment value has its own fixed place in the record header, and a field
        // without an area has no offset to check.
        const bool placed = field.IsAutoInc() ? field.Offset == RecordHeader::kAutoIncAt
                            : field.HasArea() ? field.Offset == nextOffset
                                              : true;
        if (!nameOk || !numbers.insert(field.FieldNumber).second || field.Type == kFieldInvalid ||
            !field.HasConsistentSizes() || !textsOk ||
            (field.DeclaredDecimals != 0 && field.Type != kFieldBcd) || !placed ||
            field.FieldNumber != static_cast<std::int64_t>(i) + 1) {
            Raise(kHeaderCorrupt);
        }
        nextOffset += field.AreaSize();
        if (field.Type == kFieldBlob)
            ++blobFields;
    }
    if (nextOffset != header_.RecordSize)
        Raise(kHeaderCorrupt);
    // The blob file is found and read through these two header values.
    if (blobFields != header_.BlobFieldCount ||
        (blobFields > 0 && header_.EffectiveBlobBlockSize() < kMinBlobBlockSize)) {
        Raise(kHeaderCorrupt);
    }
}

// Compares the header with the file's real length, so slots appended in memory must have been
// flushed first. With 100-byte records, 1000 bytes of slots require NextRecordNumber to be 11.
void TDataFile::VerifyDataFile() {
    if (header_.Version != DataHeader::kFormatVersion)
        Raise(kWrongVersion);
    if (!LanguageSupported(header_.Language))
        Raise(kLanguageUnavailable);
    VerifyDescriptors();
    const std::int64_t length = FileLength();
    const std::int64_t slotsStart = FirstSlotOffset(header_.FieldCount);
    // A file that ends before the first slot counts as having none.
    const std::int64_t slotBytes = std::max<std::int64_t>(0, length - slotsStart);
    if (slotBytes % header_.RecordSize != 0 ||
        slotBytes / header_.RecordSize + 1 != header_.NextRecordNumber) {
        Raise(kHeaderCorrupt);
    }
}

// Makes a single attempt and returns the outcome, unlike LockTableWrite. Record 1 locks byte
// 2147483645, and higher numbers lock lower bytes.
bool TDataFile::LockRecord(std::int32_t number) {
    return LockRegion(kLastLockByte - 1 - number, 1);
}

bool TDataFile::UnlockRecord(std::int32_t number) {
    return UnlockRegion(kLastLockByte - 1 - number, 1);
}

// Tries once at once and then up to 8192 times with a 3 ms pause before each, so the calling
// thread can be held for some 25 seconds or more before false comes back.
bool TDataFile::LockTableWrite() {
    for (int attempt = 0; attempt <= kWriteLockRetries; ++attempt) {
        if (attempt > 0)
            std::this_thread::sleep_for(kWriteLockPause);
        if (LockRegion(kLastLockByte, 1))
            return true;
    }
    return false;
}

bool TDataFile::UnlockTableWrite() {
    return UnlockRegion(kLastLockByte, 1);
}

}  // namespace qm::engine
