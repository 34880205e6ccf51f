#pragma once

#include <atomic>
#include <cstdint>

namespace qm::engine {

// A lock its holder may take again, as every read and write of a file takes
// the file's lock, also inside a scope that holds it already. One thread
// uses a table's files at a time, so taking the lock is mostly uncontended:
// then it costs a compare and one atomic exchange, where a general
// recursive mutex goes through its slower kinds of locking on every call.
// A thread that finds it taken waits on it rather than spinning.
class TReentrantLock {
public:
    TReentrantLock() = default;
    TReentrantLock(const TReentrantLock&) = delete;
    TReentrantLock& operator=(const TReentrantLock&) = delete;

    void lock() {
        const std::uintptr_t self = ThisThread();
        if (owner_.load(std::memory_order_relaxed) == self) {
            ++depth_;
            return;
        }
        for (std::uintptr_t holder = kFree; !owner_.compare_exchange_weak(
                 holder, self, std::memory_order_acquire, std::memory_order_relaxed);
             holder = kFree) {
            if (holder != kFree)
                owner_.wait(holder, std::memory_order_relaxed);
        }
        depth_ = 1;
    }

    bool try_lock() {
        const std::uintptr_t self = ThisThread();
        if (owner_.load(std::memory_order_relaxed) == self) {
            ++depth_;
            return true;
        }
        std::uintptr_t holder = kFree;
        if (!owner_.compare_exchange_strong(holder, self, std::memory_order_acquire,
                                            std::memory_order_relaxed)) {
            return false;
        }
        depth_ = 1;
        return true;
    }

    void unlock() {
        if (--depth_ > 0)
            return;
        owner_.store(kFree, std::memory_order_release);
        owner_.notify_one();
    }

private:
    static constexpr std::uintptr_t kFree = 0;

    // An address no other running thread has.
    static std::uintptr_t ThisThread() {
        static thread_local const char mark = 0;
        return reinterpret_cast<std::uintptr_t>(&mark);
    }

    std::atomic<std::uintptr_t> owner_{kFree};
    // Only the holder reads or writes it.
    int depth_ = 0;
};

}  // namespace qm::engine
