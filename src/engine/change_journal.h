#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <unordered_set>
#include <vector>

namespace qm::engine {

// Called as a change to a table takes each record, page or block in hand:
// the points at which a change can be cut short.
using TChangeStep = std::function<void()>;

// What a change to a table did to one file's cached objects, so that a
// change that fails part-way can be undone: for every object the change
// took in hand, the state it had before, or that it was not cached before.
// While a change is open its file writes nothing, so an object that was
// not cached holds in the file what it held before the change. Entries
// keep their storage from one change to the next. Objects are told apart
// by a number of the file's choosing (a record number, an offset).
template <typename TSaved>
class TChangeJournal {
public:
    struct TEntry {
        std::int64_t Key = 0;
        // False when the object came into the cache during the change: undo
        // drops it again.
        bool WasCached = false;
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
        used_ = 0;
        // An everyday change takes a few objects; the room a large one took
        // goes back rather than staying with the table.
        if (entries_.size() > kKeptEntries) {
            entries_.resize(kKeptEntries);
            std::unordered_set<std::int64_t>().swap(keys_);
        } else {
            keys_.clear();
        }
    }

    // A change is about to take an object in hand.
    void Step() const {
        if (open_ && step_ != nullptr && *step_)
            (*step_)();
    }

    // The entry to fill with the object's state, or nullptr when no change is
    // open or the object is in the journal already.
    TEntry* Enter(std::int64_t key, bool wasCached) {
        if (!open_ || keys_.contains(key))
            return nullptr;
        if (used_ == entries_.size())
            entries_.emplace_back();
        keys_.insert(key);
        TEntry& entry = entries_[used_++];
        entry.Key = key;
        entry.WasCached = wasCached;
        return &entry;
    }

    // Latest first, the order in which they are undone.
    template <typename TUndo>
    void UndoEach(TUndo undo) {
        for (std::size_t i = used_; i-- > 0;)
            undo(entries_[i]);
    }

private:
    static constexpr std::size_t kKeptEntries = 64;

    bool open_ = false;
    const TChangeStep* step_ = nullptr;
    std::vector<TEntry> entries_;
    std::size_t used_ = 0;
    std::unordered_set<std::int64_t> keys_;
};

}  // namespace qm::engine
