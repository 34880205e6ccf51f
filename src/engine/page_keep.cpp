// The keeping of a page's parts for the undo of an open change.

#include "engine/page.h"

#include <vector>

namespace qm::engine {

// Leaves out the keys, references and counts, which are kept only when a change needs them. Serves
// both directions: into the journal's object at KeepBefore and back at RevertToKept.
void TPage::CopyFieldsFrom(const TPage& other) {
    offset_ = other.offset_;
    parentOffset_ = other.parentOffset_;
    indexNumber_ = other.indexNumber_;
    keyLength_ = other.keyLength_;
    format_ = other.format_;
    type_ = other.type_;
    previous_ = other.previous_;
    next_ = other.next_;
    current_ = other.current_;
    search_ = other.search_;
    changed_ = other.changed_;
    freed_ = other.freed_;
}

// From here `before` must outlive the keeping. Its three vectors mean nothing until kept_ or edit_
// says what they hold.
void TPage::KeepBefore(TPage& before) {
    before.CopyFieldsFrom(*this);
    before_ = &before;
    kept_ = 0;
    edit_ = TEntryEdit::None;
}

// Must run before the parts change. Each bit in kept_ marks a vector of before_ that holds the
// whole part as it was at KeepBefore.
void TPage::KeepParts(std::uint8_t parts) {
    // A noted edit stores at most single entries in before_, so it is expanded to whole parts
    // before others join them.
    if (edit_ != TEntryEdit::None)
        CopyEditedEntries();
    // Parts already kept are skipped, since the page's own may have changed since and would
    // overwrite the earlier state.
    const auto missing = static_cast<std::uint8_t>(parts & ~kept_);
    if ((missing & kKeysPart) != 0)
        before_->keys_ = keys_;
    if ((missing & kReferencesPart) != 0)
        before_->references_ = references_;
    if ((missing & kCountsPart) != 0)
        before_->counts_ = counts_;
    kept_ |= missing;
}

void TPage::KeepCurrent(std::uint8_t part) {
    // The entry a noted insert added goes again as a whole, and a noted
    // count keeps the value it had first.
    const bool noted = edit_ == TEntryEdit::Inserted ||
                       (edit_ == TEntryEdit::Counted && part == kCountsPart);
    if (noted && current_ == editAt_)
        return;
    // A first change to one count notes just that value instead of copying the whole vector.
    if (part == kCountsPart && before_ != nullptr && kept_ == 0 && edit_ == TEntryEdit::None) {
        before_->counts_.assign(1, SubtreeCount(current_));
        edit_ = TEntryEdit::Counted;
        editAt_ = current_;
        return;
    }
    Keep(part);
}

// Called before the entry goes in. A first insert notes only its position, as erasing the entry
// undoes it; any second change falls back to whole copies.
void TPage::KeepForInsert(int position) {
    if (before_ == nullptr || kept_ == kEntryParts)
        return;
    if (kept_ != 0 || edit_ != TEntryEdit::None) {
        KeepParts(kEntryParts);
        return;
    }
    edit_ = TEntryEdit::Inserted;
    editAt_ = position;
}

// Must run while the entry is still there, because its key, reference and count are saved from the
// page.
void TPage::KeepForRemoval() {
    if (before_ == nullptr || kept_ == kEntryParts)
        return;
    if (kept_ != 0 || edit_ != TEntryEdit::None) {
        KeepParts(kEntryParts);
        return;
    }
    const std::uint8_t* key = Key(current_);
    before_->keys_.assign(key, key + keyLength_);
    before_->references_.assign(1, Reference(current_));
    before_->counts_.assign(1, SubtreeCount(current_));
    edit_ = TEntryEdit::Removed;
    editAt_ = current_;
}

// Rebuilds the parts as they were by copying the present ones and undoing the noted edit on the
// copy. This works only while that edit is the sole change: after an insert at 4 into 10 entries,
// the copy has 11 and erasing 4 leaves the original 10.
void TPage::CopyEditedEntries() {
    if (edit_ == TEntryEdit::Counted) {
        const std::int32_t count = before_->counts_.front();
        before_->counts_ = counts_;
        // Positions count from 1, so entry 1 has its count at index 0.
        before_->counts_[static_cast<std::size_t>(editAt_ - 1)] = count;
        edit_ = TEntryEdit::None;
        kept_ = kCountsPart;
        return;
    }
    if (edit_ == TEntryEdit::Removed) {
        // Taken out first, because the whole copies below overwrite the vectors that hold the
        // saved entry.
        const std::vector<std::uint8_t> key = before_->keys_;
        const std::int32_t reference = before_->references_.front();
        const std::int32_t count = before_->counts_.front();
        before_->keys_ = keys_;
        before_->references_ = references_;
        before_->counts_ = counts_;
        before_->InsertEntry(editAt_, key.data(), reference, count);
    } else {
        before_->keys_ = keys_;
        before_->references_ = references_;
        before_->counts_ = counts_;
        before_->EraseEntry(editAt_);
    }
    edit_ = TEntryEdit::None;
    kept_ = kEntryParts;
}

// Undoes either a noted edit or whole parts: an edit is noted only while kept_ is 0, and KeepParts
// expands it before adding parts.
void TPage::RevertToKept() {
    if (before_ == nullptr)
        return;
    CopyFieldsFrom(*before_);
    if (edit_ == TEntryEdit::Inserted)
        EraseEntry(editAt_);
    if (edit_ == TEntryEdit::Removed)
        InsertEntry(editAt_, before_->keys_.data(), before_->references_.front(),
                    before_->counts_.front());
    if (edit_ == TEntryEdit::Counted)
        counts_[static_cast<std::size_t>(editAt_ - 1)] = before_->counts_.front();
    // The journal's object need not keep what it held: it is overwritten
    // at the next keeping.
    if ((kept_ & kKeysPart) != 0)
        keys_.swap(before_->keys_);
    if ((kept_ & kReferencesPart) != 0)
        references_.swap(before_->references_);
    if ((kept_ & kCountsPart) != 0)
        counts_.swap(before_->counts_);
    StopKeeping();
}

}  // namespace qm::engine
