#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace qm::engine {

// Called as a change to a table takes each record, page or block in hand:
// the points at which a change can be cut short.
using TChangeStep = std::function<void()>;

// What a change to a table did to one file's cached objects, so that a
// change that fails part-way can be undone. Of every object the change took
// in hand it keeps the state the object had, unless the file holds that
// state already: an object that was not cached, or cached without changes
// since it was last written. While a change is open its file writes none of
// the objects it took in hand (others it may write to make room), so undo
// puts the kept ones back and drops the others from the cache. Objects are
// told apart by a number of the file's choosing (a record number, an
// offset; never negative); entries keep their storage from one change to
// the next, and their place while the change adds more, so that an object
// may go on filling its entry as it changes.
template <typename TSaved>
class TChangeJournal {
public:
    struct TEntry {
        std::int64_t Key = 0;
        // Whether Before holds the object's state; otherwise the file does.
        bool Kept = false;
        TSaved Before{};
    };

    TChangeJournal() : slots_(kFewestSlots, kNoKey) {}

    bool IsOpen() const { return open_; }

    void Open(const TChangeStep* step) {
        open_ = true;
        step_ = step;
    }
    void Close() {
        open_ = false;
        step_ = nullptr;
        // An everyday change takes a few objects; the room a large one took
        // goes back rather than staying with the table.
        if (slots_.size() > kFewestSlots)
            std::vector<std::int64_t>(kFewestSlots, kNoKey).swap(slots_);
        else
            std::fill(slots_.begin(), slots_.end(), kNoKey);
        if (entries_.size() > kKeptEntries)
            entries_.resize(kKeptEntries);
        used_ = 0;
    }

    // Whether the open change took the object in hand: its file must not
    // write it before the change ends.
    bool Holds(std::int64_t key) const { return open_ && slots_[SlotOf(key)] == key; }

    // A change is about to take an object in hand.
    void Step() const {
        if (open_ && step_ != nullptr && *step_)
            (*step_)();
    }

    // The entry to fill with the object's state, or nullptr when no change is
    // open or the object is in the journal already.
    TEntry* Enter(std::int64_t key, bool kept) {
        if (!open_)
            return nullptr;
        std::size_t slot = SlotOf(key);
        if (slots_[slot] == key)
            return nullptr;
        // At most half the slots are taken, so probes stay short.
        if (2 * (used_ + 1) > slots_.size()) {
            Rehash(2 * slots_.size());
            slot = SlotOf(key);
        }
        slots_[slot] = key;
        if (used_ == entries_.size())
            entries_.push_back(std::make_unique<TEntry>());
        TEntry& entry = *entries_[used_++];
        entry.Key = key;
        entry.Kept = kept;
        return &entry;
    }

    // Latest first, the order in which they are undone.
    template <typename TUndo>
    void UndoEach(TUndo undo) {
        for (std::size_t i = used_; i-- > 0;)
            undo(*entries_[i]);
    }

    // In the order they were entered.
    template <typename TVisit>
    void EachEntry(TVisit visit) {
        for (std::size_t i = 0; i < used_; ++i)
            visit(*entries_[i]);
    }

private:
    static constexpr std::int64_t kNoKey = -1;
    static constexpr std::size_t kFewestSlots = 64;
    static constexpr std::size_t kKeptEntries = 64;

    // The slot that holds `key`, or the free one where it would go: the
    // keys lie in an open-addressed table, found by their hash and the
    // slots after it.
    std::size_t SlotOf(std::int64_t key) const {
        const std::size_t mask = slots_.size() - 1;
        std::size_t slot = Hash(key) & mask;
        while (slots_[slot] != key && slots_[slot] != kNoKey)
            slot = (slot + 1) & mask;
        return slot;
    }
    static std::size_t Hash(std::int64_t key) {
        // The high bits of a Fibonacci hash mix every bit of the key; page
        // keys differ mostly in their middle bits.
        return static_cast<std::size_t>((static_cast<std::uint64_t>(key) * 0x9E3779B97F4A7C15ull) >>
                                        32);
    }
    void Rehash(std::size_t slotCount) {
        slots_.assign(slotCount, kNoKey);
        for (std::size_t i = 0; i < used_; ++i)
            slots_[SlotOf(entries_[i]->Key)] = entries_[i]->Key;
    }

    bool open_ = false;
    const TChangeStep* step_ = nullptr;
    // A power of two in size; kNoKey marks a free slot.
    std::vector<std::int64_t> slots_;
    // Each entry on the heap, so that it stays in place as more come.
    std::vector<std::unique_ptr<TEntry>> entries_;
    std::size_t used_ = 0;
};

}  // namespace qm::engine
