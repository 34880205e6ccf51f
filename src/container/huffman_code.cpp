#include "container/huffman_code.h"

#include <array>
#include <cstddef>
#include <utility>

#include "container/lzh_format.h"

namespace qm::container::lzh {
namespace {

using TLengthCounts = std::array<std::uint32_t, kMaxCodeLength + 1>;

// Builds the tree by repeatedly merging the two least frequent nodes of a
// binary heap. Ties are broken by heap position, which decides the exact
// lengths other writers of the format produce for the same frequencies.
class TTreeBuilder {
public:
    explicit TTreeBuilder(std::span<const std::uint32_t> frequencies)
        : leaves_(frequencies.size()),
          weight_(frequencies.begin(), frequencies.end()),
          left_(frequencies.size()),
          right_(frequencies.size()) {
        heap_.push_back(0);  // the heap is 1-based
        for (std::size_t symbol = 0; symbol < leaves_; ++symbol) {
            if (frequencies[symbol] != 0) {
                heap_.push_back(symbol);
            }
        }
    }

    std::size_t UsedSymbols() const { return heap_.size() - 1; }

    // Merges until one node is left; returns the root. Leaves are recorded
    // in the order they leave the heap, least frequent first.
    std::size_t Merge() {
        for (std::size_t i = HeapSize() / 2; i >= 1; --i) {
            SiftDown(i);
        }
        std::size_t root = 0;
        while (HeapSize() > 1) {
            const std::size_t first = PopMin();
            const std::size_t second = heap_[1];
            if (second < leaves_) {
                leafOrder_.push_back(second);
            }
            root = weight_.size();
            weight_.push_back(weight_[first] + weight_[second]);
            left_.push_back(first);
            right_.push_back(second);
            heap_[1] = root;
            SiftDown(1);
        }
        return root;
    }

    TLengthCounts CountLeafDepths(std::size_t root) const {
        TLengthCounts counts{};
        std::vector<std::pair<std::size_t, unsigned>> pending{{root, 0}};
        while (!pending.empty()) {
            const auto [node, depth] = pending.back();
            pending.pop_back();
            if (node < leaves_) {
                ++counts[depth < kMaxCodeLength ? depth : kMaxCodeLength];
            } else {
                pending.emplace_back(right_[node], depth + 1);
                pending.emplace_back(left_[node], depth + 1);
            }
        }
        return counts;
    }

    const std::vector<std::size_t>& LeafOrder() const { return leafOrder_; }

private:
    std::size_t HeapSize() const { return heap_.size() - 1; }

    std::size_t PopMin() {
        const std::size_t min = heap_[1];
        if (min < leaves_) {
            leafOrder_.push_back(min);
        }
        heap_[1] = heap_.back();
        heap_.pop_back();
        SiftDown(1);
        return min;
    }

    void SiftDown(std::size_t i) {
        const std::size_t node = heap_[i];
        const std::size_t size = HeapSize();
        for (std::size_t child = 2 * i; child <= size; child = 2 * i) {
            if (child < size && weight_[heap_[child]] > weight_[heap_[child + 1]]) {
                ++child;
            }
            if (weight_[node] <= weight_[heap_[child]]) {
                break;
            }
            heap_[i] = heap_[child];
            i = child;
        }
        heap_[i] = node;
    }

    std::size_t leaves_;
    std::vector<std::uint32_t> weight_;
    std::vector<std::size_t> left_;
    std::vector<std::size_t> right_;
    std::vector<std::size_t> heap_;
    std::vector<std::size_t> leafOrder_;
};

// Leaves deeper than the limit were counted at the limit, which overfills
// the code space; each step moves one leaf down from the deepest shorter
// level until the space is exactly full again.
void LimitLengths(TLengthCounts& counts) {
    std::uint32_t space = 0;
    for (unsigned length = 1; length <= kMaxCodeLength; ++length) {
        space += counts[length] << (kMaxCodeLength - length);
    }
    while (space != (std::uint32_t{1} << kMaxCodeLength)) {
        --counts[kMaxCodeLength];
        for (unsigned length = kMaxCodeLength - 1; length > 0; --length) {
            if (counts[length] != 0) {
                --counts[length];
                counts[length + 1] += 2;
                break;
            }
        }
        --space;
    }
}

}  // namespace

std::vector<std::uint8_t> BuildCodeLengths(std::span<const std::uint32_t> frequencies) {
    std::vector<std::uint8_t> lengths(frequencies.size(), 0);
    TTreeBuilder tree(frequencies);
    if (tree.UsedSymbols() < 2) {
        return lengths;
    }
    const std::size_t root = tree.Merge();
    TLengthCounts counts = tree.CountLeafDepths(root);
    LimitLengths(counts);
    // The least frequent leaves get the longest codes.
    auto leaf = tree.LeafOrder().begin();
    for (unsigned length = kMaxCodeLength; length > 0; --length) {
        for (std::uint32_t i = 0; i < counts[length]; ++i) {
            lengths[*leaf++] = static_cast<std::uint8_t>(length);
        }
    }
    return lengths;
}

std::vector<std::uint16_t> CanonicalCodes(std::span<const std::uint8_t> lengths) {
    TLengthCounts counts{};
    for (const std::uint8_t length : lengths) {
        ++counts[length];
    }
    std::array<std::uint32_t, kMaxCodeLength + 2> next{};
    for (unsigned length = 1; length <= kMaxCodeLength; ++length) {
        next[length + 1] = (next[length] + counts[length]) << 1;
    }
    std::vector<std::uint16_t> codes(lengths.size(), 0);
    for (std::size_t symbol = 0; symbol < lengths.size(); ++symbol) {
        if (lengths[symbol] != 0) {
            codes[symbol] = static_cast<std::uint16_t>(next[lengths[symbol]]++);
        }
    }
    return codes;
}

}  // namespace qm::container::lzh
