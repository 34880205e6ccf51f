#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "search/snippet.h"

namespace qm::search {

// What is searched of one article; every text UTF-8.
struct TSearchEntry {
    std::int32_t ID = 0;
    std::string Topic;
    std::string Title;
    std::string Source;
    std::string URL;
    // The body as plain text, paragraphs separated by '\n'.
    std::string Body;
};

enum class TSearchField { Title, Source, URL, Body };

struct TSearchHit {
    std::int32_t ID = 0;
    std::string Topic;
    std::string Title;
    // The first field holding the query, in the order of TSearchField.
    TSearchField Field = TSearchField::Title;
    // Where the match lies in that field's text, in code points.
    std::size_t Start = 0;
    std::size_t Length = 0;
    TSnippet Snippet;
};

struct TSearchResults {
    // At most the number asked for, ordered by topic, source, title and ID.
    std::vector<TSearchHit> Hits;
    // Every article that holds the query.
    std::size_t Total = 0;
};

// The searchable text of every article of a document, kept in memory with
// letter case folded away, so that a search reads one contiguous buffer
// rather than the tables and their rich text. Changed articles are added
// anew and the space of replaced ones is reclaimed once it outweighs the rest.
class TSearchIndex {
public:
    // Adds an article, replacing the one with the same ID.
    void Put(TSearchEntry entry);
    void Remove(std::int32_t id);
    void Clear();
    // The whole index at once.
    void Assign(std::vector<TSearchEntry> entries);
    std::size_t Count() const { return positions_.size(); }
    bool Contains(std::int32_t id) const { return positions_.contains(id); }
    // The entry of that article, or null; valid until the index changes.
    const TSearchEntry* Find(std::int32_t id) const;
    // Bytes held by the folded texts and the entries.
    std::size_t MemoryUse() const;

    // The articles whose title, source, URL or body holds `query`, letter
    // case ignored; a query of blanks alone finds nothing.
    TSearchResults Search(std::string_view query, std::size_t limit) const;

private:
    static constexpr std::size_t kFieldCount = 4;

    struct TSlot {
        TSearchEntry Entry;
        std::size_t Begin = 0;
        // Where each field's folded text ends (at its terminating zero).
        std::array<std::size_t, kFieldCount> FieldEnds{};
        bool Live = true;
        std::size_t End() const { return FieldEnds.back() + 1; }
    };

    void Append(TSearchEntry entry);
    void Drop(std::size_t slot);
    void CompactIfWasteful();
    bool Before(std::size_t slot, std::size_t other) const;
    void SortOrder();
    TSearchHit HitAt(const TSlot& slot, std::size_t foldedAt, std::size_t foldedLength) const;

    // The folded texts of every slot, fields in the order of TSearchField,
    // each followed by a zero byte.
    std::string folded_;
    // In the order of their texts in folded_.
    std::vector<TSlot> slots_;
    std::unordered_map<std::int32_t, std::size_t> positions_;
    // The live slots ordered by topic, source, title and ID: results are
    // picked from it in order, so no search sorts.
    std::vector<std::size_t> order_;
    std::size_t deadBytes_ = 0;
};

}  // namespace qm::search
