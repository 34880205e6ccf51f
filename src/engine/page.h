#pragma once

#include <cstdint>
#include <memory_resource>
#include <span>
#include <utility>
#include <vector>

#include "engine/index_descriptor.h"
#include "engine/index_header.h"
#include "engine/index_key.h"
#include "engine/leaf_compression.h"

namespace qm::engine {

inline constexpr std::size_t kPageHeaderSize = 13;
inline constexpr std::size_t kPageEntryArea = kIndexBlockSize - kPageHeaderSize;

enum class TPageType : std::uint8_t { RootBranch = 0, Branch = 1, Leaf = 2, RootLeaf = 3 };

// The 13 bytes in front of a page's entries.
struct TPageHeader {
    std::uint8_t Type = 0;
    std::uint16_t Count = 0;
    std::int32_t Previous = 0;
    std::int32_t Next = 0;
    std::uint16_t EncodedSize = 0;

    void EncodeTo(std::span<std::uint8_t, kPageHeaderSize> out) const;
    static TPageHeader DecodeFrom(std::span<const std::uint8_t, kPageHeaderSize> in);
};

// Most entries an uncompressed leaf or a branch page of key length k takes.
int LeafCapacity(std::size_t keyLength);
int BranchCapacity(std::size_t keyLength);

// Orders two key images of one index: negative, zero or positive. A plain
// value rather than a function object, so that the comparisons of a page
// search are inlined.
class TKeyOrder {
public:
    TKeyOrder(std::size_t length, bool descending) : length_(length), descending_(descending) {}
    int operator()(const std::uint8_t* a, const std::uint8_t* b) const {
        return CompareKeys({a, length_}, {b, length_}, length_, descending_);
    }

private:
    std::size_t length_;
    bool descending_;
};

// One page of an index B-tree, decoded. Positions are 1-based; position 0
// stands in front of the first entry. A leaf entry refers to a record
// number, a branch entry to a child page and the number of keys below it.
class TPage {
public:
    // Entries are kept in the default heap, or in `memory` when given.
    TPage() = default;
    explicit TPage(std::pmr::memory_resource* memory)
        : keys_(memory), references_(memory), counts_(memory) {}

    // Makes this an empty page of the given index at `offset`.
    void SetUp(int indexNumber, const TIndexDescriptor& descriptor, std::int32_t offset);

    std::int32_t Offset() const { return offset_; }
    int IndexNumber() const { return indexNumber_; }
    std::size_t KeyLength() const { return keyLength_; }

    TPageType Type() const { return type_; }
    void SetType(TPageType type);
    bool IsLeaf() const { return type_ == TPageType::Leaf || type_ == TPageType::RootLeaf; }
    bool IsRoot() const { return type_ == TPageType::RootBranch || type_ == TPageType::RootLeaf; }
    std::int32_t Previous() const { return previous_; }
    std::int32_t Next() const { return next_; }
    void SetPrevious(std::int32_t offset);
    void SetNext(std::int32_t offset);
    // Where the last descent came from; 0 when not known. Never stored.
    std::int32_t ParentOffset() const { return parentOffset_; }
    void SetParentOffset(std::int32_t offset) { parentOffset_ = offset; }

    int Count() const { return static_cast<int>(references_.size()); }
    const std::uint8_t* Key(int position) const;
    // Where the keys lie, one after the other.
    const std::uint8_t* KeyArea() const { return keys_.data(); }
    const std::int32_t* ReferenceArea() const { return references_.data(); }
    const std::int32_t* CountArea() const { return counts_.data(); }
    std::int32_t Reference(int position) const { return references_[position - 1]; }
    std::int32_t SubtreeCount(int position) const { return counts_[position - 1]; }
    // The first position whose entry refers to `reference`; 0 when none does.
    int PositionOf(std::int32_t reference) const;

    int CurrentPosition() const { return current_; }
    void SetCurrentPosition(int position) { current_ = position; }
    int SearchPosition() const { return search_; }
    void SetSearchPosition(int position) { search_ = position; }

    void InsertAfterCurrent(const std::uint8_t* key);
    void SetCurrentReference(std::int32_t reference);
    void SetCurrentCount(std::int32_t count);
    void ReplaceCurrentKey(const std::uint8_t* key);
    void RemoveCurrentEntry();
    void RemoveAllEntries();

    // Keys in the subtree under this page.
    std::int64_t SubtreeTotal() const;
    // Keys of this subtree that sort before the entry at `position`.
    std::int64_t KeysBefore(int position) const;

    // Moves this page's last (first) `n` entries to the front (end) of `to`.
    void MoveTailTo(TPage& to, int n);
    void MoveHeadTo(TPage& to, int n);

    int Capacity() const;
    bool Compressed() const { return IsLeaf() && format_.Mode != TKeyCompression::None; }
    std::size_t EncodedSize() const;
    bool Overfull() const;
    bool Underfull() const;
    // Whether removing one entry would leave the page underfull.
    bool UnderfullWithoutOne() const;

    // In-page searches over a non-empty page, comparing page keys with `key`.
    // Exact: on a leaf the matching entry (`matched` tells) or the last
    // entry not above the key; on a branch the child whose lowest key is the
    // greatest not above the key, else the first.
    int FindExact(const std::uint8_t* key, const TKeyOrder& order, bool& matched) const;
    // The last entry below the key; 0 when every entry is above or equal.
    int FindInsertionPoint(const std::uint8_t* key, const TKeyOrder& order) const;
    // Leaf: the first entry not below the key, else the last entry.
    // Branch: as the exact search.
    int FindLowerBound(const std::uint8_t* key, const TKeyOrder& order) const;
    // The last entry not above the key; 1 when all are above.
    int FindUpperBound(const std::uint8_t* key, const TKeyOrder& order) const;
    // Leaf: the entry of `key` that refers to `reference`; 0 when there is
    // none.
    int FindEntry(const std::uint8_t* key, std::int32_t reference, const TKeyOrder& order) const;

    // False when the image is not a page of this index; the page is then
    // left empty.
    bool DecodePage(std::span<const std::uint8_t, kIndexBlockSize> image);
    // A freed page is written with its type, count 0, its chain link and
    // nothing else. False when compressed entries outgrow the page.
    bool EncodePage(std::span<std::uint8_t, kIndexBlockSize> image) const;

    bool Changed() const { return changed_; }
    void MarkChanged() { changed_ = true; }
    void MarkUnchanged() { changed_ = false; }
    int PinCount() const { return pins_; }
    void Pin() { ++pins_; }
    void Unpin() {
        if (pins_ > 0)
            --pins_;
    }
    bool Freed() const { return freed_; }
    void SetFreed(bool freed) { freed_ = freed; }

    // Undo of an open change. From KeepBefore on, the page's few fields are
    // copied into `before` (an object of the change's journal) at once, and
    // each edit of its entries is logged there with what it overwrote or
    // removed: an entry removed, a count or reference set, a key replaced,
    // entries moved to a neighbour. Most changes edit a page once or twice,
    // an entry or a count, so copying whole pages for undo would copy every
    // page's keys for nothing.
    void KeepBefore(TPage& before);
    // Puts back what the page held at KeepBefore, undoing the logged edits
    // latest first; the keeping ends.
    void RevertToKept();
    // The keeping ends and the page stays as it is.
    void StopKeeping() { before_ = nullptr; }

private:
    // One logged edit of the entries at `position`: `count` entries put in,
    // taken out, or one entry's count, reference or key overwritten. What an
    // edit took away lies at the end of the log's entry parts, the latest
    // edit's last.
    struct TEntryEdit {
        enum class TKind : std::uint8_t { Inserted, Removed, Counted, Referenced, Keyed };
        TKind Kind;
        int Position;
        int Count;
    };

    // Called before `count` entries go in at `position`, before `count` go
    // from there, and before a part of the entry there changes.
    void LogInsertion(int position, int count);
    void LogRemoval(int position, int count);
    void LogOverwrite(TEntryEdit::TKind kind, int position);
    void Undo(const TEntryEdit& edit);
    void InsertEntry(int position, const std::uint8_t* key, std::int32_t reference,
                     std::int32_t count);
    void EraseEntry(int position);
    void CopyFieldsFrom(const TPage& other);
    void ClearEntries();
    void PrefetchEntryParts() const;
    // Number of entries not above `key`.
    int CountNotAbove(const std::uint8_t* key, const TKeyOrder& order) const;
    // Number of entries below `key`.
    int CountBelow(const std::uint8_t* key, const TKeyOrder& order) const;

    std::int32_t offset_ = 0;
    std::int32_t parentOffset_ = 0;
    int indexNumber_ = 0;
    std::size_t keyLength_ = 0;
    TLeafFormat format_;
    TPageType type_ = TPageType::RootBranch;
    std::int32_t previous_ = 0;
    std::int32_t next_ = 0;

    std::pmr::vector<std::uint8_t> keys_;
    std::pmr::vector<std::int32_t> references_;
    std::pmr::vector<std::int32_t> counts_;
    int current_ = 1;
    int search_ = 1;

    bool changed_ = false;
    int pins_ = 0;
    bool freed_ = false;

    // Where an open change logs the page's edits. In that object the entry
    // parts hold what the edits took away, in the order they were logged.
    TPage* before_ = nullptr;
    std::vector<TEntryEdit> edits_;
};

// A pinned page, released when the reference goes.
class TPageRef {
public:
    TPageRef() = default;
    explicit TPageRef(TPage* page) : page_(page) {}
    TPageRef(TPageRef&& other) noexcept : page_(std::exchange(other.page_, nullptr)) {}
    TPageRef& operator=(TPageRef&& other) noexcept {
        if (this != &other) {
            Release();
            page_ = std::exchange(other.page_, nullptr);
        }
        return *this;
    }
    TPageRef(const TPageRef&) = delete;
    TPageRef& operator=(const TPageRef&) = delete;
    ~TPageRef() { Release(); }

    void Release() {
        if (page_ != nullptr)
            page_->Unpin();
        page_ = nullptr;
    }

    TPage* Get() const { return page_; }
    TPage* operator->() const { return page_; }
    TPage& operator*() const { return *page_; }
    explicit operator bool() const { return page_ != nullptr; }

private:
    TPage* page_ = nullptr;
};

}  // namespace qm::engine
