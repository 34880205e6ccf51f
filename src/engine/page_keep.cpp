// The keeping of a page's edits for the undo of an open change.

#include <algorithm>

#include "engine/page.h"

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

void TPage::KeepBefore(TPage& before) {
    before.CopyFieldsFrom(*this);
    // The log keeps its room from one change to the next.
    before.keys_.clear();
    before.references_.clear();
    before.counts_.clear();
    before.edits_.clear();
    before_ = &before;
}

void TPage::LogInsertion(int position, int count) {
    if (before_ != nullptr)
        before_->edits_.push_back({TEntryEdit::TKind::Inserted, position, count});
}

void TPage::LogRemoval(int position, int count) {
    if (before_ == nullptr)
        return;
    const auto first = static_cast<std::ptrdiff_t>(position - 1);
    const auto last = first + count;
    const auto keyLength = static_cast<std::ptrdiff_t>(keyLength_);
    before_->keys_.insert(before_->keys_.end(), keys_.begin() + first * keyLength,
                          keys_.begin() + last * keyLength);
    before_->references_.insert(before_->references_.end(), references_.begin() + first,
                                references_.begin() + last);
    before_->counts_.insert(before_->counts_.end(), counts_.begin() + first,
                            counts_.begin() + last);
    before_->edits_.push_back({TEntryEdit::TKind::Removed, position, count});
}

void TPage::LogOverwrite(TEntryEdit::TKind kind, int position) {
    if (before_ == nullptr)
        return;
    const auto at = static_cast<std::size_t>(position - 1);
    switch (kind) {
        case TEntryEdit::TKind::Counted:
            before_->counts_.push_back(counts_[at]);
            break;
        case TEntryEdit::TKind::Referenced:
            before_->references_.push_back(references_[at]);
            break;
        default: {
            const std::uint8_t* key = Key(position);
            before_->keys_.insert(before_->keys_.end(), key, key + keyLength_);
            break;
        }
    }
    before_->edits_.push_back({kind, position, 1});
}

void TPage::Undo(const TEntryEdit& edit) {
    TPage& log = *before_;
    const auto at = static_cast<std::size_t>(edit.Position - 1);
    const auto first = static_cast<std::ptrdiff_t>(at);
    const auto keyLength = static_cast<std::ptrdiff_t>(keyLength_);
    switch (edit.Kind) {
        case TEntryEdit::TKind::Inserted: {
            const std::ptrdiff_t last = first + edit.Count;
            keys_.erase(keys_.begin() + first * keyLength, keys_.begin() + last * keyLength);
            references_.erase(references_.begin() + first, references_.begin() + last);
            counts_.erase(counts_.begin() + first, counts_.begin() + last);
            break;
        }
        case TEntryEdit::TKind::Removed: {
            const auto keysFrom = log.keys_.end() - edit.Count * keyLength;
            const auto referencesFrom = log.references_.end() - edit.Count;
            const auto countsFrom = log.counts_.end() - edit.Count;
            keys_.insert(keys_.begin() + first * keyLength, keysFrom, log.keys_.end());
            references_.insert(references_.begin() + first, referencesFrom, log.references_.end());
            counts_.insert(counts_.begin() + first, countsFrom, log.counts_.end());
            log.keys_.erase(keysFrom, log.keys_.end());
            log.references_.erase(referencesFrom, log.references_.end());
            log.counts_.erase(countsFrom, log.counts_.end());
            break;
        }
        case TEntryEdit::TKind::Counted:
            counts_[at] = log.counts_.back();
            log.counts_.pop_back();
            break;
        case TEntryEdit::TKind::Referenced:
            references_[at] = log.references_.back();
            log.references_.pop_back();
            break;
        case TEntryEdit::TKind::Keyed: {
            const auto from = log.keys_.end() - keyLength;
            std::copy(from, log.keys_.end(), keys_.begin() + first * keyLength);
            log.keys_.erase(from, log.keys_.end());
            break;
        }
    }
}

void TPage::RevertToKept() {
    if (before_ == nullptr)
        return;
    CopyFieldsFrom(*before_);
    const std::vector<TEntryEdit>& edits = before_->edits_;
    for (auto edit = edits.rbegin(); edit != edits.rend(); ++edit)
        Undo(*edit);
    StopKeeping();
}

}  // namespace qm::engine
