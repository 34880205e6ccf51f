/*
 * Holds one index page as three parallel vectors (keys back to back, references, subtree counts)
 * and converts it to and from its fixed-size disk block. SetUp comes first, since it fixes the key
 * length and leaf format that the other methods calculate with; DecodePage or single edits then
 * fill the page. Entry edits work at the current position or move runs between neighbours, and log
 * the change before touching the vectors. The searches rest on two binary searches, CountBelow and
 * CountNotAbove, which differ only in how they treat equal keys.
 */
#include "engine/page.h"

#include <algorithm>
#include <cstring>

#include "engine/byte_order.h"
#include "engine/prefetch.h"

namespace qm::engine {
namespace {

// Byte offsets within the 13-byte header: 1 byte of type, 2 of count, 4 for each chain link and 2
// of encoded size.
constexpr std::size_t kTypeAt = 0;
constexpr std::size_t kCountAt = 1;
constexpr std::size_t kPreviousAt = 3;
constexpr std::size_t kNextAt = 7;
constexpr std::size_t kEncodedSizeAt = 11;

constexpr std::uint8_t kHighestPageType = 3;
// DecodePage multiplies the stored count by this to refuse a count that the stored size cannot
// hold, before it allocates room for the entries.
constexpr std::size_t kSmallestCompressedEntry = 6;

// Capacities are figured with 2 bytes more per entry than an uncompressed
// entry stores; files elsewhere are filled to exactly these limits.
constexpr std::size_t kLeafCapacityOverhead = 6;
constexpr std::size_t kBranchCapacityOverhead = 10;
// Bytes stored after each key: a 4-byte reference, and in a branch also a 4-byte subtree count.
constexpr std::size_t kLeafEntryExtra = 4;
constexpr std::size_t kBranchEntryExtra = 8;

}  // namespace

// Fields are written one by one because they are packed without padding: Previous starts at the
// odd offset 3, which the struct in memory does not match.
void TPageHeader::EncodeTo(std::span<std::uint8_t, kPageHeaderSize> out) const {
    out[kTypeAt] = Type;
    PutLittleEndian(&out[kCountAt], Count);
    PutLittleEndian(&out[kPreviousAt], Previous);
    PutLittleEndian(&out[kNextAt], Next);
    PutLittleEndian(&out[kEncodedSizeAt], EncodedSize);
}

// Takes the bytes as they come and checks nothing; DecodePage judges type, count and size.
TPageHeader TPageHeader::DecodeFrom(std::span<const std::uint8_t, kPageHeaderSize> in) {
    TPageHeader header;
    header.Type = in[kTypeAt];
    header.Count = GetLittleEndian<std::uint16_t>(&in[kCountAt]);
    header.Previous = GetLittleEndian<std::int32_t>(&in[kPreviousAt]);
    header.Next = GetLittleEndian<std::int32_t>(&in[kNextAt]);
    header.EncodedSize = GetLittleEndian<std::uint16_t>(&in[kEncodedSizeAt]);
    return header;
}

// The division rounds down. With 10-byte keys a leaf is figured at 16 bytes an entry, though it
// stores only 14.
int LeafCapacity(std::size_t keyLength) {
    return static_cast<int>(kPageEntryArea / (keyLength + kLeafCapacityOverhead));
}

int BranchCapacity(std::size_t keyLength) {
    return static_cast<int>(kPageEntryArea / (keyLength + kBranchCapacityOverhead));
}

// Leaves the page unpinned and unchanged, with no parent known. The root branch type is only a
// starting value until SetType or DecodePage gives the real one.
void TPage::SetUp(int indexNumber, const TIndexDescriptor& descriptor, std::int32_t offset) {
    offset_ = offset;
    parentOffset_ = 0;
    indexNumber_ = indexNumber;
    keyLength_ = descriptor.KeyLength;
    format_.Mode = static_cast<TKeyCompression>(descriptor.Compression);
    format_.KeyLength = keyLength_;
    format_.Unique = descriptor.Unique;
    type_ = TPageType::RootBranch;
    previous_ = 0;
    next_ = 0;
    ClearEntries();
    // Room for a full leaf and the entry that makes it split, so that
    // entries added one by one never move the page's entries to more room.
    const auto most = static_cast<std::size_t>(LeafCapacity(keyLength_)) + 1;
    // Leaf capacity also covers a branch, whose entries are figured 4 bytes larger. A compressed
    // leaf is limited by encoded size instead, so it may still outgrow this room.
    keys_.reserve(most * keyLength_);
    references_.reserve(most);
    counts_.reserve(most);
    changed_ = false;
    pins_ = 0;
    freed_ = false;
}

// The removal is logged while the entries are still there to be copied. An empty page is left with
// current position 1, so position 0 must be set before its first InsertAfterCurrent.
void TPage::ClearEntries() {
    if (Count() > 0)
        LogRemoval(1, Count());
    keys_.clear();
    references_.clear();
    counts_.clear();
    current_ = 1;
    search_ = 1;
}

// The type also decides whether the page counts as compressed and which capacity applies, so the
// same entries may be judged overfull or underfull differently afterwards.
void TPage::SetType(TPageType type) {
    type_ = type;
    changed_ = true;
}

void TPage::SetPrevious(std::int32_t offset) {
    previous_ = offset;
    changed_ = true;
}

void TPage::SetNext(std::int32_t offset) {
    next_ = offset;
    changed_ = true;
}

const std::uint8_t* TPage::Key(int position) const {
    return keys_.data() + static_cast<std::size_t>(position - 1) * keyLength_;
}

// The new entry starts with reference 0 and count 0 and becomes the current one, so
// SetCurrentReference and SetCurrentCount can fill it in next. `key` must not point into this
// page's own keys, which shift during the insertion.
void TPage::InsertAfterCurrent(const std::uint8_t* key) {
    LogInsertion(current_ + 1, 1);
    InsertEntry(current_ + 1, key, 0, 0);
    ++current_;
    changed_ = true;
}

// Changes the three vectors together and nothing else: logging, the current position and the
// changed mark are left to the caller.
void TPage::InsertEntry(int position, const std::uint8_t* key, std::int32_t reference,
                        std::int32_t count) {
    const auto at = static_cast<std::ptrdiff_t>(position - 1);
    keys_.insert(keys_.begin() + at * static_cast<std::ptrdiff_t>(keyLength_), key,
                 key + keyLength_);
    references_.insert(references_.begin() + at, reference);
    counts_.insert(counts_.begin() + at, count);
}

void TPage::EraseEntry(int position) {
    const auto at = static_cast<std::ptrdiff_t>(position - 1);
    const auto keyAt = at * static_cast<std::ptrdiff_t>(keyLength_);
    keys_.erase(keys_.begin() + keyAt,
                keys_.begin() + keyAt + static_cast<std::ptrdiff_t>(keyLength_));
    references_.erase(references_.begin() + at);
    counts_.erase(counts_.begin() + at);
}

// Needs a current position from 1 to Count(); position 0 would index in front of the vector. The
// same holds for the count and key setters below.
void TPage::SetCurrentReference(std::int32_t reference) {
    LogOverwrite(TEntryEdit::TKind::Referenced, current_);
    references_[current_ - 1] = reference;
    changed_ = true;
}

void TPage::SetCurrentCount(std::int32_t count) {
    LogOverwrite(TEntryEdit::TKind::Counted, current_);
    counts_[current_ - 1] = count;
    changed_ = true;
}

void TPage::ReplaceCurrentKey(const std::uint8_t* key) {
    LogOverwrite(TEntryEdit::TKind::Keyed, current_);
    std::memcpy(keys_.data() + static_cast<std::size_t>(current_ - 1) * keyLength_, key,
                keyLength_);
    changed_ = true;
}

void TPage::RemoveCurrentEntry() {
    LogRemoval(current_, 1);
    EraseEntry(current_);
    // After a removal in the middle, the current position names the entry that followed. Removing
    // the third of 3 entries steps back to 2, and removing the only entry gives 0, from where
    // InsertAfterCurrent works again.
    if (current_ > Count())
        current_ = Count();
    changed_ = true;
}

void TPage::RemoveAllEntries() {
    ClearEntries();
    changed_ = true;
}

std::int64_t TPage::SubtreeTotal() const {
    return KeysBefore(Count() + 1);
}

// On a leaf each entry is one key, so no sum is needed. On a branch with counts 5, 7 and 4,
// position 3 gives 12 and SubtreeTotal, asking for position 4, gives 16.
std::int64_t TPage::KeysBefore(int position) const {
    if (IsLeaf())
        return position - 1;
    std::int64_t sum = 0;
    for (int i = 0; i < position - 1; ++i)
        sum += counts_[i];
    return sum;
}

// Entry order is kept: of 5 entries with n = 2, the fourth and fifth become the first two of `to`.
// `n` must not exceed Count(), and `to` must be another page with the same key length. Neither
// page's current or search position is adjusted, so callers must set them anew.
void TPage::MoveTailTo(TPage& to, int n) {
    // Both logs are written before anything moves, as the position and the removed entries are
    // taken from the old state.
    LogRemoval(Count() - n + 1, n);
    to.LogInsertion(1, n);
    const auto first = static_cast<std::ptrdiff_t>(Count() - n);
    const auto keyFirst = first * static_cast<std::ptrdiff_t>(keyLength_);
    to.keys_.insert(to.keys_.begin(), keys_.begin() + keyFirst, keys_.end());
    to.references_.insert(to.references_.begin(), references_.begin() + first, references_.end());
    to.counts_.insert(to.counts_.begin(), counts_.begin() + first, counts_.end());
    keys_.erase(keys_.begin() + keyFirst, keys_.end());
    references_.erase(references_.begin() + first, references_.end());
    counts_.erase(counts_.begin() + first, counts_.end());
    changed_ = true;
    to.changed_ = true;
}

// The mirror of MoveTailTo, with the same conditions: the first entries of this page follow the
// last of `to`.
void TPage::MoveHeadTo(TPage& to, int n) {
    LogRemoval(1, n);
    to.LogInsertion(to.Count() + 1, n);
    const auto count = static_cast<std::ptrdiff_t>(n);
    const auto keyCount = count * static_cast<std::ptrdiff_t>(keyLength_);
    to.keys_.insert(to.keys_.end(), keys_.begin(), keys_.begin() + keyCount);
    to.references_.insert(to.references_.end(), references_.begin(), references_.begin() + count);
    to.counts_.insert(to.counts_.end(), counts_.begin(), counts_.begin() + count);
    keys_.erase(keys_.begin(), keys_.begin() + keyCount);
    references_.erase(references_.begin(), references_.begin() + count);
    counts_.erase(counts_.begin(), counts_.begin() + count);
    changed_ = true;
    to.changed_ = true;
}

int TPage::Capacity() const {
    return IsLeaf() ? LeafCapacity(keyLength_) : BranchCapacity(keyLength_);
}

// Worked out afresh from the entries on each call, so it follows every edit without a stored size
// to keep up.
std::size_t TPage::EncodedSize() const {
    if (Compressed())
        return CompressedEntriesSize(format_, keys_.data(), Count());
    const std::size_t extra = IsLeaf() ? kLeafEntryExtra : kBranchEntryExtra;
    return static_cast<std::size_t>(Count()) * (keyLength_ + extra);
}

// Compressed entries vary in size, so only their total bytes can tell; fixed-size entries are
// judged by count.
bool TPage::Overfull() const {
    return Compressed() ? EncodedSize() > kPageEntryArea : Count() > Capacity();
}

// The half is rounded down: at capacity 9 a page is underfull from 3 entries down. A compressed
// leaf only counts as underfull once it is empty.
bool TPage::Underfull() const {
    return Compressed() ? Count() == 0 : Count() < Capacity() / 2;
}

// At capacity 9, a page with 4 entries already answers true, as 3 would remain.
bool TPage::UnderfullWithoutOne() const {
    return Compressed() ? Count() <= 1 : Count() - 1 < Capacity() / 2;
}

void TPage::PrefetchEntryParts() const {
    // The search that follows ends in reading the found entry's reference
    // or count; asked for now, they arrive while the keys are compared.
    if (Count() == 0)
        return;
    PrefetchLine(references_.data());
    if (!IsLeaf())
        PrefetchLine(counts_.data());
}

// Entries before `low` are below the key and those from `high` on are not; both are 0-based, hence
// Key(middle + 1). For keys 10, 20, 20, 30 and key 20, `high` goes 4, 2, 1, then `low` becomes 1,
// which is the result.
int TPage::CountBelow(const std::uint8_t* key, const TKeyOrder& order) const {
    PrefetchEntryParts();
    int low = 0;
    int high = Count();
    while (low < high) {
        const int middle = (low + high) / 2;
        if (order(Key(middle + 1), key) < 0) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return low;
}

int TPage::CountNotAbove(const std::uint8_t* key, const TKeyOrder& order) const {
    PrefetchEntryParts();
    int low = 0;
    int high = Count();
    while (low < high) {
        const int middle = (low + high) / 2;
        // Equal keys move `low` past them, so the result is the position of the last equal entry:
        // 3 for key 20 in 10, 20, 20, 30.
        if (order(Key(middle + 1), key) <= 0) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return low;
}

int TPage::PositionOf(std::int32_t reference) const {
    const auto found = std::find(references_.begin(), references_.end(), reference);
    return found == references_.end() ? 0 : static_cast<int>(found - references_.begin()) + 1;
}

// On a leaf with 10, 20, 30, key 25 gives position 2 and key 5 gives position 1, both unmatched. A
// branch never reports a match, since its keys only guide the descent.
int TPage::FindExact(const std::uint8_t* key, const TKeyOrder& order, bool& matched) const {
    const int notAbove = CountNotAbove(key, order);
    matched = IsLeaf() && notAbove > 0 && order(Key(notAbove), key) == 0;
    return std::max(notAbove, 1);
}

// The result fits as the current position for InsertAfterCurrent: in 10, 20, 30 the key 20 gives
// 1, so a new entry lands in front of its equal.
int TPage::FindInsertionPoint(const std::uint8_t* key, const TKeyOrder& order) const {
    return CountBelow(key, order);
}

int TPage::FindLowerBound(const std::uint8_t* key, const TKeyOrder& order) const {
    if (!IsLeaf())
        return std::max(CountNotAbove(key, order), 1);
    // A key above all entries gives the last entry, which is below the key, so the caller has to
    // compare if it needs to know.
    return std::min(CountBelow(key, order) + 1, Count());
}

int TPage::FindUpperBound(const std::uint8_t* key, const TKeyOrder& order) const {
    return std::max(CountNotAbove(key, order), 1);
}

int TPage::FindEntry(const std::uint8_t* key, std::int32_t reference,
                     const TKeyOrder& order) const {
    // A leaf of long keys holds few: its references lie on a line or two,
    // where a search would wait for the lines of several keys deep into
    // their shared leading bytes. One comparison then checks the key.
    constexpr int kLookedThrough = 16;
    if (Count() <= kLookedThrough) {
        // PositionOf gives the first entry with the reference; the key comparison guards against a
        // reference that stands there under another key.
        const int position = PositionOf(reference);
        return position != 0 && order(Key(position), key) == 0 ? position : 0;
    }
    bool matched = false;
    // Only the last of equal keys is looked at here, so finding the entry relies on keys being
    // distinct within the page.
    const int position = FindExact(key, order, matched);
    return matched && Reference(position) == reference ? position : 0;
}

// Uses the key length and format from SetUp. When it fails, the entries are gone, but the type and
// chain links may already be those of the image.
bool TPage::DecodePage(std::span<const std::uint8_t, kIndexBlockSize> image) {
    ClearEntries();
    parentOffset_ = 0;
    freed_ = false;
    const TPageHeader header = TPageHeader::DecodeFrom(image.first<kPageHeaderSize>());
    if (header.Type > kHighestPageType)
        return false;
    // Must be set before the calls below, because Compressed and Capacity both depend on the type.
    type_ = static_cast<TPageType>(header.Type);
    previous_ = header.Previous;
    next_ = header.Next;
    const int count = header.Count;
    const auto entries = image.subspan(kPageHeaderSize);
    if (Compressed()) {
        // The size limit keeps the subspan taken below within the image, and the count limit
        // bounds the allocations: 100 entries need a stored size of at least 600.
        if (header.EncodedSize > kPageEntryArea ||
            static_cast<std::size_t>(count) * kSmallestCompressedEntry > header.EncodedSize) {
            return false;
        }
        keys_.resize(static_cast<std::size_t>(count) * keyLength_);
        references_.resize(static_cast<std::size_t>(count));
        counts_.assign(static_cast<std::size_t>(count), 0);
        if (!DecodeCompressedEntries(format_, entries.first(header.EncodedSize), count,
                                     keys_.data(), references_.data())) {
            // A failed decode may have filled part of the vectors, which were already sized for
            // all entries.
            ClearEntries();
            return false;
        }
        return true;
    }
    // Capacity figures more bytes per entry than the stride below, so a count within it keeps
    // every read inside the entry area.
    if (count > Capacity())
        return false;
    const std::size_t stride = keyLength_ + (IsLeaf() ? kLeafEntryExtra : kBranchEntryExtra);
    keys_.resize(static_cast<std::size_t>(count) * keyLength_);
    references_.resize(static_cast<std::size_t>(count));
    // Leaves store no counts; the zeros keep the three vectors equally long.
    counts_.assign(static_cast<std::size_t>(count), 0);
    for (int i = 0; i < count; ++i) {
        const std::uint8_t* entry = entries.data() + static_cast<std::size_t>(i) * stride;
        std::memcpy(keys_.data() + static_cast<std::size_t>(i) * keyLength_, entry, keyLength_);
        references_[i] = GetLittleEndian<std::int32_t>(entry + keyLength_);
        if (!IsLeaf())
            counts_[i] = GetLittleEndian<std::int32_t>(entry + keyLength_ + 4);
    }
    return true;
}

bool TPage::EncodePage(std::span<std::uint8_t, kIndexBlockSize> image) const {
    // Clears the unused rest of the block, so that no earlier contents of the buffer end up in the
    // page.
    std::fill(image.begin(), image.end(), std::uint8_t{0});
    TPageHeader header;
    header.Type = static_cast<std::uint8_t>(type_);
    header.Previous = previous_;
    header.Next = next_;
    // Count and EncodedSize keep their defaults of 0, whatever entries the page still holds in
    // memory.
    if (freed_) {
        header.EncodeTo(image.first<kPageHeaderSize>());
        return true;
    }
    header.Count = static_cast<std::uint16_t>(Count());
    const auto entries = image.subspan(kPageHeaderSize);
    if (Compressed()) {
        const std::size_t size = EncodedSize();
        // Tested before the size is narrowed to 16 bits. On failure the image is already zeroed
        // and must not be used as the page.
        if (size > kPageEntryArea)
            return false;
        header.EncodedSize = static_cast<std::uint16_t>(size);
        header.EncodeTo(image.first<kPageHeaderSize>());
        return EncodeCompressedEntries(format_, keys_.data(), references_.data(), Count(), entries);
    }
    if (EncodedSize() > kPageEntryArea)
        return false;
    header.EncodeTo(image.first<kPageHeaderSize>());
    const std::size_t stride = keyLength_ + (IsLeaf() ? kLeafEntryExtra : kBranchEntryExtra);
    for (int i = 0; i < Count(); ++i) {
        std::uint8_t* entry = entries.data() + static_cast<std::size_t>(i) * stride;
        std::memcpy(entry, Key(i + 1), keyLength_);
        PutLittleEndian(entry + keyLength_, references_[i]);
        // With 10-byte keys the reference lies at byte 10 of the entry and the count at byte 14,
        // matching what DecodePage reads.
        if (!IsLeaf())
            PutLittleEndian(entry + keyLength_ + 4, counts_[i]);
    }
    return true;
}

}  // namespace qm::engine
