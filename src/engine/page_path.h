#pragma once

#include <cstddef>
#include <memory>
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
    TPagePath() {}
    TPagePath(TPagePath&& other) noexcept {
        for (std::size_t i = 0; i < other.size_; ++i)
            std::construct_at(&pages_[i], std::move(other.pages_[i]));
        size_ = other.size_;
        other.clear();
    }
    TPagePath& operator=(TPagePath&& other) noexcept {
        if (this != &other) {
            clear();
            for (std::size_t i = 0; i < other.size_; ++i)
                std::construct_at(&pages_[i], std::move(other.pages_[i]));
            size_ = other.size_;
            other.clear();
        }
        return *this;
    }
    TPagePath(const TPagePath&) = delete;
    TPagePath& operator=(const TPagePath&) = delete;
    ~TPagePath() { clear(); }

    void push_back(TPageRef page) {
        if (size_ == kMaxTreeDepth)
            throw std::length_error("index descent deeper than any tree");
        std::construct_at(&pages_[size_], std::move(page));
        ++size_;
    }
    void clear() {
        while (size_ > 0)
            std::destroy_at(&pages_[--size_]);
    }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    TPageRef& operator[](std::size_t level) { return pages_[level]; }
    const TPageRef& operator[](std::size_t level) const { return pages_[level]; }
    TPageRef& back() { return pages_[size_ - 1]; }
    const TPageRef& back() const { return pages_[size_ - 1]; }
    TPageRef* begin() { return pages_; }
    TPageRef* end() { return pages_ + size_; }
    const TPageRef* begin() const { return pages_; }
    const TPageRef* end() const { return pages_ + size_; }

private:
    // Only the first size_ pages are alive: a path made and dropped at every
    // key change constructs and destroys just the levels it went through.
    union {
        TPageRef pages_[kMaxTreeDepth];
    };
    std::size_t size_ = 0;
};

}  // namespace qm::engine
