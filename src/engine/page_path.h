#pragma once

#include <array>
#include <cstddef>
#include <stdexcept>
#include <utility>

#include "engine/page.h"

namespace qm::engine {

// Deepest tree a descent follows; a real tree of 4096-byte pages stays far
// below it, so a deeper one is a damaged file.
inline constexpr int kMaxTreeDepth = 24;

// The pages of one descent, root first, all pinned until it is done. Every
// key change of every index takes one; held in place rather than on the
// heap, it costs no allocation. Descents refuse to go deeper than
// kMaxTreeDepth before they add a page, so the room never runs out.
class TPagePath {
public:
    TPagePath() = default;
    TPagePath(TPagePath&& other) noexcept : size_(other.size_) {
        for (std::size_t i = 0; i < size_; ++i)
            pages_[i] = std::move(other.pages_[i]);
        other.size_ = 0;
    }
    TPagePath& operator=(TPagePath&& other) noexcept {
        if (this != &other) {
            clear();
            for (std::size_t i = 0; i < other.size_; ++i)
                pages_[i] = std::move(other.pages_[i]);
            size_ = std::exchange(other.size_, 0);
        }
        return *this;
    }
    TPagePath(const TPagePath&) = delete;
    TPagePath& operator=(const TPagePath&) = delete;
    ~TPagePath() { clear(); }

    void push_back(TPageRef page) {
        if (size_ == pages_.size())
            throw std::length_error("index descent deeper than any tree");
        pages_[size_++] = std::move(page);
    }
    void clear() {
        while (size_ > 0)
            pages_[--size_].Release();
    }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    TPageRef& operator[](std::size_t level) { return pages_[level]; }
    const TPageRef& operator[](std::size_t level) const { return pages_[level]; }
    TPageRef& back() { return pages_[size_ - 1]; }
    const TPageRef& back() const { return pages_[size_ - 1]; }
    TPageRef* begin() { return pages_.data(); }
    TPageRef* end() { return pages_.data() + size_; }
    const TPageRef* begin() const { return pages_.data(); }
    const TPageRef* end() const { return pages_.data() + size_; }

private:
    std::array<TPageRef, kMaxTreeDepth> pages_;
    std::size_t size_ = 0;
};

}  // namespace qm::engine
