#pragma once

#include <cstdint>
#include <vector>

namespace qm::engine {

// For one index, the cached leaf that last took each record's key as far
// as this program saw it: a delete that finds its leaf here climbs to the
// root by the pages' parent links instead of comparing its key on every
// branch on the way down, which in a large index of long keys is most of a
// delete's time. Only ever a hint: whoever follows one checks it against
// the pages, so one left behind by a move, an undo or an evicted page
// costs a search and nothing else.
class TLeafHints {
public:
    // The key of `recordNumber` went into the leaf at `offset`; the table
    // grows to take it.
    void NoteInserted(std::int32_t recordNumber, std::int32_t offset);
    // The key of `recordNumber` moved to the leaf at `offset`. Numbers the
    // table has no room for are left out: they come from pages, which a
    // damaged file fills as it likes.
    void NoteMoved(std::int32_t recordNumber, std::int32_t offset) {
        if (recordNumber > 0 && static_cast<std::size_t>(recordNumber) < leaves_.size())
            leaves_[static_cast<std::size_t>(recordNumber)] = offset;
    }
    // The hinted leaf's offset; 0 when there is none.
    std::int32_t Find(std::int32_t recordNumber) const {
        if (recordNumber <= 0 || static_cast<std::size_t>(recordNumber) >= leaves_.size())
            return 0;
        return leaves_[static_cast<std::size_t>(recordNumber)];
    }
    // Whether the index's last new key went in after every other, as keys
    // that grow with each record do: the next insert then asks each page
    // on its way down whether the key goes after its last entry before
    // searching the page.
    bool Appending() const { return appending_; }
    void NoteAppending(bool appending) { appending_ = appending; }
    void Clear() {
        leaves_ = {};
        appending_ = false;
    }

private:
    std::vector<std::int32_t> leaves_;
    bool appending_ = false;
};

}  // namespace qm::engine
