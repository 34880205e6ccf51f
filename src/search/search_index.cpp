#include "search/search_index.h"

#include <algorithm>
#include <cstring>
#include <tuple>

#include "search/case_folding.h"

namespace qm::search {
namespace {

const std::string& FieldText(const TSearchEntry& entry, std::size_t field) {
    switch (static_cast<TSearchField>(field)) {
        case TSearchField::Title:
            return entry.Title;
        case TSearchField::Source:
            return entry.Source;
        case TSearchField::URL:
            return entry.URL;
        case TSearchField::Body:
            break;
    }
    return entry.Body;
}

std::size_t EntryBytes(const TSearchEntry& entry) {
    return entry.Topic.capacity() + entry.Title.capacity() + entry.Source.capacity() +
           entry.URL.capacity() + entry.Body.capacity();
}

}  // namespace

void TSearchIndex::Put(TSearchEntry entry) {
    if (const auto found = positions_.find(entry.ID); found != positions_.end()) {
        Drop(found->second);
        positions_.erase(found);
    }
    Append(std::move(entry));
    CompactIfWasteful();
}

void TSearchIndex::Remove(std::int32_t id) {
    if (const auto found = positions_.find(id); found != positions_.end()) {
        Drop(found->second);
        positions_.erase(found);
        CompactIfWasteful();
    }
}

void TSearchIndex::Clear() {
    folded_.clear();
    slots_.clear();
    positions_.clear();
    deadBytes_ = 0;
}

void TSearchIndex::Assign(std::vector<TSearchEntry> entries) {
    Clear();
    std::size_t bytes = 0;
    for (const TSearchEntry& entry : entries)
        bytes += entry.Title.size() + entry.Source.size() + entry.URL.size() + entry.Body.size() +
                 kFieldCount;
    folded_.reserve(bytes + bytes / 8);
    slots_.reserve(entries.size());
    for (TSearchEntry& entry : entries) {
        if (const auto found = positions_.find(entry.ID); found != positions_.end()) {
            Drop(found->second);
            positions_.erase(found);
        }
        Append(std::move(entry));
    }
    CompactIfWasteful();
}

std::size_t TSearchIndex::MemoryUse() const {
    std::size_t bytes = folded_.capacity() + slots_.capacity() * sizeof(TSlot) +
                        positions_.size() * (sizeof(std::int32_t) + 2 * sizeof(std::size_t));
    for (const TSlot& slot : slots_)
        bytes += EntryBytes(slot.Entry);
    return bytes;
}

void TSearchIndex::Append(TSearchEntry entry) {
    TSlot slot;
    slot.Begin = folded_.size();
    for (std::size_t field = 0; field < kFieldCount; ++field) {
        AppendFolded(folded_, std::string_view(FieldText(entry, field)));
        slot.FieldEnds[field] = folded_.size();
        folded_ += '\0';
    }
    slot.Entry = std::move(entry);
    positions_[slot.Entry.ID] = slots_.size();
    slots_.push_back(std::move(slot));
}

void TSearchIndex::Drop(std::size_t position) {
    TSlot& slot = slots_[position];
    slot.Live = false;
    slot.Entry = TSearchEntry{};
    deadBytes_ += slot.End() - slot.Begin;
}

void TSearchIndex::CompactIfWasteful() {
    if (deadBytes_ == 0 || deadBytes_ * 2 < folded_.size())
        return;
    std::string folded;
    folded.reserve(folded_.size() - deadBytes_);
    std::vector<TSlot> slots;
    slots.reserve(positions_.size());
    for (TSlot& slot : slots_) {
        if (!slot.Live)
            continue;
        const std::size_t shift = slot.Begin - folded.size();
        folded.append(folded_, slot.Begin, slot.End() - slot.Begin);
        slot.Begin -= shift;
        for (std::size_t& end : slot.FieldEnds)
            end -= shift;
        positions_[slot.Entry.ID] = slots.size();
        slots.push_back(std::move(slot));
    }
    folded_ = std::move(folded);
    slots_ = std::move(slots);
    deadBytes_ = 0;
}

TSearchResults TSearchIndex::Search(std::string_view query, std::size_t limit) const {
    TSearchResults results;
    const std::string needle = FoldText(query);
    if (needle.find_first_not_of(' ') == std::string::npos)
        return results;

    // One match per article: after a match the scan goes on at the next
    // article's text, so a frequent query costs no more than a rare one.
    struct TMatch {
        std::size_t Slot;
        std::size_t At;
    };
    std::vector<TMatch> matches;
    const char* const text = folded_.data();
    std::size_t pos = 0;
    std::size_t slot = 0;
    while (pos < folded_.size()) {
        const void* found = ::memmem(text + pos, folded_.size() - pos, needle.data(), needle.size());
        if (found == nullptr)
            break;
        const auto at = static_cast<std::size_t>(static_cast<const char*>(found) - text);
        while (slots_[slot].End() <= at)
            ++slot;
        if (slots_[slot].Live)
            matches.push_back({slot, at});
        pos = slots_[slot].End();
    }
    results.Total = matches.size();

    const auto order = [this](const TMatch& a, const TMatch& b) {
        const TSearchEntry& x = slots_[a.Slot].Entry;
        const TSearchEntry& y = slots_[b.Slot].Entry;
        return std::tie(x.Topic, x.Source, x.Title, x.ID) <
               std::tie(y.Topic, y.Source, y.Title, y.ID);
    };
    const std::size_t kept = std::min(limit, matches.size());
    std::partial_sort(matches.begin(), matches.begin() + static_cast<std::ptrdiff_t>(kept),
                      matches.end(), order);
    results.Hits.reserve(kept);
    for (std::size_t i = 0; i < kept; ++i)
        results.Hits.push_back(HitAt(slots_[matches[i].Slot], matches[i].At, needle.size()));
    return results;
}

TSearchHit TSearchIndex::HitAt(const TSlot& slot, std::size_t foldedAt,
                               std::size_t foldedLength) const {
    std::size_t field = 0;
    while (slot.FieldEnds[field] <= foldedAt)
        ++field;
    const std::size_t fieldBegin = field == 0 ? slot.Begin : slot.FieldEnds[field - 1] + 1;
    const std::string& original = FieldText(slot.Entry, field);
    const std::size_t offset = foldedAt - fieldBegin;
    const TTextSpan span = OriginalSpan(original, offset, offset + foldedLength);

    TSearchHit hit;
    hit.ID = slot.Entry.ID;
    hit.Topic = slot.Entry.Topic;
    hit.Title = slot.Entry.Title;
    hit.Field = static_cast<TSearchField>(field);
    hit.Start = span.FirstCharacter;
    hit.Length = span.CharacterCount;
    hit.Snippet = MakeSnippet(original, span.Begin, span.End);
    return hit;
}

}  // namespace qm::search
