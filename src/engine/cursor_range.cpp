/*
 * Builds the key images that bound a cursor's range and answers questions about the range by
 * ordinal arithmetic. A bound's source becomes a full-length key in SourceKey, which RangeBoundKey
 * then pads for its side of the range. TCursorRange holds the finished keys and, set separately
 * through SetOrdinals, the ordinals that Count and Contains rely on.
 */
#include "engine/cursor_range.h"

#include <algorithm>

namespace qm::engine {

std::vector<std::uint8_t> SourceKey(const KeyDefinition& keys, const TKeySource& source) {
    if (!source.IsKeyImage)
        return BuildKey(keys, source.Bytes);
    std::vector<std::uint8_t> key(keys.KeyLength, 0);
    // The smaller length limits the copy: a short image leaves zeros behind it, a long one is cut
    // to the key length.
    std::copy_n(source.Bytes.begin(), std::min(source.Bytes.size(), key.size()), key.begin());
    return key;
}

std::vector<std::uint8_t> RangeBoundKey(const KeyDefinition& keys,
                                        const std::optional<TRangeBound>& bound, bool isStart) {
    if (!bound)
        return std::vector<std::uint8_t>(keys.KeyLength, 0);
    std::vector<std::uint8_t> key = SourceKey(keys, bound->Source);
    const std::size_t fields = keys.Fields.size();
    std::size_t named = static_cast<std::size_t>(std::max(bound->FieldCount, 0));
    if (named < fields || !keys.Unique) {
        if (named == 0 && !keys.Unique)
            named = fields;
        const std::size_t from = LeadingPartsLength(keys, named);
        // The two flags differ for a start on an ascending index and for an end on a descending
        // one; both pad low.
        if (isStart != keys.Descending)
            PadKeyLow(key, from);
        else
            PadKeyHigh(key, from);
    }
    return key;
}

void TCursorRange::Clear(std::size_t keyLength) {
    active_ = false;
    startKey_ = LowestKey(keyLength);
    endKey_ = HighestKey(keyLength);
}

void TCursorRange::Set(std::vector<std::uint8_t> startKey, std::vector<std::uint8_t> endKey) {
    active_ = true;
    startKey_ = std::move(startKey);
    endKey_ = std::move(endKey);
}

void TCursorRange::SetOrdinals(std::int64_t start, std::int64_t end) {
    start_ = start;
    end_ = end;
}

std::int64_t TCursorRange::Count() const {
    // An ordinal of 0 means no entry, so the subtraction must not run. Ordinals 5 and 9 give 5
    // entries; 5 and 4 give 0.
    if (start_ <= 0 || end_ <= 0)
        return 0;
    return std::max<std::int64_t>(end_ - start_ + 1, 0);
}

bool TCursorRange::Contains(std::int64_t ordinal) const {
    return Count() > 0 && ordinal >= start_ && ordinal <= end_;
}

}  // namespace qm::engine
