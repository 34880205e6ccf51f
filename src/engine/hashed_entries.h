#pragma once

#include <algorithm>
#include <utility>
#include <vector>

namespace qm::engine {

// The objects a cache hashes by number, in the order of their numbers: the
// caches look entries up by hash and want them sorted only to write or trim
// them in file order. Sorting the keys reads none of the objects.
template <typename TMap>
auto EntriesInKeyOrder(const TMap& entries) {
    using TKey = typename TMap::key_type;
    using TObject = typename TMap::mapped_type::element_type;
    std::vector<std::pair<TKey, TObject*>> keyed;
    keyed.reserve(entries.size());
    for (const auto& [key, object] : entries)
        keyed.emplace_back(key, object.get());
    std::sort(keyed.begin(), keyed.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<TObject*> objects;
    objects.reserve(keyed.size());
    for (const auto& entry : keyed)
        objects.push_back(entry.second);
    return objects;
}

}  // namespace qm::engine
