/*
 * Keeps the folded fields of all articles end to end in one buffer and answers queries with a
 * single pass over it. Slots record where each article's text lies, positions_ finds a slot by ID
 * and order_ lists live slots in result order. Replacing or removing an article only marks its
 * slot dead; compaction later rebuilds the buffer and renumbers slots, so slot numbers must not be
 * kept across a change. Search notes the first match per slot, then walks order_ and builds hits
 * from the original text.
 */
#include "search/search_index.h"

#include <algorithm>
#include <tuple>

#include "search/case_folding.h"
#include "search/substring_finder.h"

namespace qm::search {
namespace {

// The index must be below kFieldCount. Append lays fields out by this numbering and HitAt casts it
// back to TSearchField, so the enum's order and the buffer layout must change together.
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
    // The old slot goes first, because Append overwrites the ID's entry in positions_ and the old
    // text could then no longer be found.
    if (const auto found = positions_.find(entry.ID); found != positions_.end())
        Drop(found->second);
    Append(std::move(entry));
    const std::size_t added = slots_.size() - 1;
    order_.insert(std::lower_bound(order_.begin(), order_.end(), added,
                                   [this](std::size_t a, std::size_t b) { return Before(a, b); }),
                  added);
    CompactIfWasteful();
}

void TSearchIndex::Remove(std::int32_t id) {
    if (const auto found = positions_.find(id); found != positions_.end()) {
        Drop(found->second);
        CompactIfWasteful();
    }
}

void TSearchIndex::Clear() {
    folded_.clear();
    slots_.clear();
    positions_.clear();
    order_.clear();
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
        // With a repeated ID the last entry wins. order_ is still empty here, so Drop has nothing
        // to erase from it.
        if (const auto found = positions_.find(entry.ID); found != positions_.end())
            Drop(found->second);
        Append(std::move(entry));
    }
    // Compaction renumbers slots, so running it before the sort means order_ is built once, from
    // the final numbers.
    CompactIfWasteful();
    SortOrder();
}

const TSearchEntry* TSearchIndex::Find(std::int32_t id) const {
    const auto found = positions_.find(id);
    return found == positions_.end() ? nullptr : &slots_[found->second].Entry;
}

std::size_t TSearchIndex::MemoryUse() const {
    std::size_t bytes = folded_.capacity() + slots_.capacity() * sizeof(TSlot) +
                        order_.capacity() * sizeof(std::size_t) +
                        positions_.size() * (sizeof(std::int32_t) + 2 * sizeof(std::size_t));
    for (const TSlot& slot : slots_)
        bytes += EntryBytes(slot.Entry);
    return bytes;
}

bool TSearchIndex::Before(std::size_t slot, std::size_t other) const {
    const TSearchEntry& a = slots_[slot].Entry;
    const TSearchEntry& b = slots_[other].Entry;
    // The ID comes last to break ties, which gives live slots a strict order that lower_bound and
    // sort can rely on.
    return std::tie(a.Topic, a.Source, a.Title, a.ID) < std::tie(b.Topic, b.Source, b.Title, b.ID);
}

void TSearchIndex::SortOrder() {
    order_.clear();
    order_.reserve(positions_.size());
    for (std::size_t slot = 0; slot < slots_.size(); ++slot) {
        if (slots_[slot].Live)
            order_.push_back(slot);
    }
    std::sort(order_.begin(), order_.end(),
              [this](std::size_t a, std::size_t b) { return Before(a, b); });
}

void TSearchIndex::Append(TSearchEntry entry) {
    TSlot slot;
    slot.Begin = folded_.size();
    // Fields are read from the entry here, before it is moved into the slot. The zero byte after
    // each one keeps a match from running into the next field, as folded queries hold no zero.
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
    if (const auto ordered = std::find(order_.begin(), order_.end(), position);
        ordered != order_.end())
        order_.erase(ordered);
    // The ID is needed for this erase, so the entry is reset only afterwards. Begin and FieldEnds
    // stay, because Search still steps over the dead text by them.
    positions_.erase(slot.Entry.ID);
    slot.Live = false;
    slot.Entry = TSearchEntry{};
    deadBytes_ += slot.End() - slot.Begin;
}

void TSearchIndex::CompactIfWasteful() {
    // Compacts once at least half the buffer is dead: with 100 bytes, 49 dead ones stay and 50
    // trigger it. The zero test also stops an empty index here.
    if (deadBytes_ == 0 || deadBytes_ * 2 < folded_.size())
        return;
    std::string folded;
    folded.reserve(folded_.size() - deadBytes_);
    std::vector<TSlot> slots;
    slots.reserve(positions_.size());
    std::vector<std::size_t> moved(slots_.size());
    for (std::size_t position = 0; position < slots_.size(); ++position) {
        TSlot& slot = slots_[position];
        if (!slot.Live)
            continue;
        // The dead bytes skipped so far. If 30 lie before a slot at 80, its text moves to 50 and
        // its field ends drop by 30 too.
        const std::size_t shift = slot.Begin - folded.size();
        folded.append(folded_, slot.Begin, slot.End() - slot.Begin);
        slot.Begin -= shift;
        for (std::size_t& end : slot.FieldEnds)
            end -= shift;
        moved[position] = slots.size();
        positions_[slot.Entry.ID] = slots.size();
        slots.push_back(std::move(slot));
    }
    // Dead slots keep a meaningless 0 in moved, but Drop has already taken them out of order_, so
    // none is looked up.
    for (std::size_t& slot : order_)
        slot = moved[slot];
    folded_ = std::move(folded);
    slots_ = std::move(slots);
    deadBytes_ = 0;
}

TSearchResults TSearchIndex::Search(std::string_view query, std::size_t limit) const {
    TSearchResults results;
    std::string needle = FoldText(query);
    // Tested after folding, so tabs, line breaks and no-break spaces count as blanks too. It also
    // keeps an empty needle from the finder.
    if (needle.find_first_not_of(' ') == std::string::npos)
        return results;
    const std::size_t needleSize = needle.size();
    const TSubstringFinder finder(std::move(needle));

    // Where the first match of each article lies, 0 for none. After a match
    // the scan goes on at the next article's text, so a frequent query costs
    // no more than a rare one.
    std::vector<std::size_t> matchAt(slots_.size(), 0);
    const char* const text = folded_.data();
    const char* const end = text + folded_.size();
    const char* pos = text;
    std::size_t slot = 0;
    while (const char* found = finder.Find(pos, end)) {
        const auto at = static_cast<std::size_t>(found - text);
        // Matches come in buffer order and so do the slots, so this index only moves forward
        // during the whole scan.
        while (slots_[slot].End() <= at)
            ++slot;
        // Dead text is still in the buffer and can match; it is passed over without being counted.
        if (slots_[slot].Live) {
            // Stored one higher, so that a match at offset 0 differs from no match; HitAt gets it
            // back less one.
            matchAt[slot] = at + 1;
            ++results.Total;
        }
        pos = text + slots_[slot].End();
    }

    results.Hits.reserve(std::min(limit, results.Total));
    for (const std::size_t ordered : order_) {
        if (results.Hits.size() == limit)
            break;
        if (matchAt[ordered] != 0)
            results.Hits.push_back(HitAt(slots_[ordered], matchAt[ordered] - 1, needleSize));
    }
    return results;
}

TSearchHit TSearchIndex::HitAt(const TSlot& slot, std::size_t foldedAt,
                               std::size_t foldedLength) const {
    std::size_t field = 0;
    // If the title ends at 2 and the source at 6, a match at 4 is in the source, which begins at
    // 3, so its offset there is 1.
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
