#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <unordered_set>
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
// offset); entries keep their storage from one change to the next, and
// their place while the change adds more, so that an object may go on
// filling its entry as it changes.
template <typename TSaved>
class TChangeJournal {
public:
    struct TEntry {
        std::int64_t Key = 0;
        // Whether Before holds the object's state; otherwise the file does.
        bool Kept = false;
        TSaved Before{};
    };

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
        if (used_ > kScannedKeys)
            std::unordered_set<std::int64_t>().swap(keySet_);
        if (entries_.size() > kKeptEntries)
            entries_.resize(kKeptEntries);
        used_ = 0;
    }

    // Whether the open change took the object in hand: its file must not
    // write it before the change ends.
    bool Holds(std::int64_t key) const {
        if (!open_)
            return false;
        if (used_ > kScannedKeys)
            return keySet_.contains(key);
        const auto end = keys_.begin() + static_cast<std::ptrdiff_t>(used_);
        return std::find(keys_.begin(), end, key) != end;
    }

    // A change is about to take an object in hand.
    void Step() const {
        if (open_ && step_ != nullptr && *step_)
            (*step_)();
    }

    // The entry to fill with the object's state, or nullptr when no change is
    // open or the object is in the journal already.
    TEntry* Enter(std::int64_t key, bool kept) {
        if (!open_ || Holds(key))
            return nullptr;
        if (used_ == entries_.size())
            entries_.emplace_back();
        // A few keys are found fastest by looking at each; a large change
        // gets a set of them.
        if (used_ < kScannedKeys) {
            keys_[used_] = key;
        } else {
            if (used_ == kScannedKeys)
                keySet_.insert(keys_.begin(), keys_.end());
            keySet_.insert(key);
        }
        TEntry& entry = entries_[used_++];
        entry.Key = key;
        entry.Kept = kept;
        return &entry;
    }

    // Latest first, the order in which they are undone.
    template <typename TUndo>
    void UndoEach(TUndo undo) {
        for (std::size_t i = used_; i-- > 0;)
            undo(entries_[i]);
    }

    // In the order they were entered.
    template <typename TVisit>
    void EachEntry(TVisit visit) {
        for (std::size_t i = 0; i < used_; ++i)
            visit(entries_[i]);
    }

private:
    static constexpr std::size_t kScannedKeys = 32;
    static constexpr std::size_t kKeptEntries = 64;

    bool open_ = false;
    const TChangeStep* step_ = nullptr;
    std::deque<TEntry> entries_;
    std::size_t used_ = 0;
    // The keys of the first kScannedKeys entries side by side: the entries
    // hold whole saved objects, so looking through their own keys touched
    // a cache line for each.
    std::array<std::int64_t, kScannedKeys> keys_{};
    // The keys of the entries, once there are more than kScannedKeys.
    std::unordered_set<std::int64_t> keySet_;
};

}  // namespace qm::engine
