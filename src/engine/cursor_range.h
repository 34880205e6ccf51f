#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/index_key.h"

namespace qm::engine {

// Where a range bound or a searched key comes from: a record image holding
// the key fields' values, or a key image ready made.
struct TKeySource {
    std::span<const std::uint8_t> Bytes;
    bool IsKeyImage = false;
};

struct TRangeBound {
    TKeySource Source;
    // Leading key fields the bound names; 0 names them all.
    int FieldCount = 0;
};

// The key image of a range bound on an index. A bound naming fewer fields
// than the index has, or any bound on an index that is not unique, is
// padded after the named fields' parts: a start with the lowest values, an
// end with the highest (the other way round on a descending index). A bound
// not given is all zero bytes.
std::vector<std::uint8_t> RangeBoundKey(const KeyDefinition& keys,
                                        const std::optional<TRangeBound>& bound, bool isStart);

// The key image a key source gives on an index: built from a record, or
// the ready key taken as it is (zero-filled when short).
std::vector<std::uint8_t> SourceKey(const KeyDefinition& keys, const TKeySource& source);

// A cursor's key range on its index: the bound keys and the ordinals of the
// first and last entries inside them, so that counting and positions are
// subtractions.
class TCursorRange {
public:
    // No range: the bounds are the lowest and highest keys.
    void Clear(std::size_t keyLength);
    void Set(std::vector<std::uint8_t> startKey, std::vector<std::uint8_t> endKey);

    bool Active() const { return active_; }
    std::span<const std::uint8_t> StartKey() const { return startKey_; }
    std::span<const std::uint8_t> EndKey() const { return endKey_; }

    // 0 for a bound with no entry inside the range.
    void SetOrdinals(std::int64_t start, std::int64_t end);
    std::int64_t StartOrdinal() const { return start_; }
    std::int64_t EndOrdinal() const { return end_; }
    std::int64_t Count() const;
    bool Contains(std::int64_t ordinal) const;

private:
    bool active_ = false;
    std::vector<std::uint8_t> startKey_;
    std::vector<std::uint8_t> endKey_;
    std::int64_t start_ = 0;
    std::int64_t end_ = 0;
};

}  // namespace qm::engine
