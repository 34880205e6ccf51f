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
        const std::uint32_t self = ThisThread();
        if (owner_.load(std::memory_order_relaxed) == self) {
            ++depth_;
            return;
        }
        for (std::uint32_t holder = kFree; !owner_.compare_exchange_weak(
                 holder, self, std::memory_order_acquire, std::memory_order_relaxed);
             holder = kFree) {
            if (holder != kFree)
                owner_.wait(holder, std::memory_order_relaxed);
        }
        depth_ = 1;
    }

    bool try_lock() {
        const std::uint32_t self = ThisThread();
        if (owner_.load(std::memory_order_relaxed) == self) {
            ++depth_;
            return true;
        }
        std::uint32_t holder = kFree;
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
    static constexpr std::uint32_t kFree = 0;

    // A number of this thread's own, never kFree. A 32-bit word is one the
    // system waits on directly, so that giving the lock back costs nothing
    // more while nobody waits.
    static std::uint32_t ThisThread() {
        static std::atomic<std::uint32_t> threads{kFree};
        static thread_local const std::uint32_t number =
            threads.fetch_add(1, std::memory_order_relaxed) + 1;
        return number;
    }

    std::atomic<std::uint32_t> owner_{kFree};
    // Only the holder reads or writes it.
    int depth_ = 0;
};

}  // namespace qm::engine
