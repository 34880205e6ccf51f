#include "engine/reentrant_lock.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

namespace qm::engine {
namespace {

// The holder takes the lock again as often as it likes and gives it up only
// with its last unlock; meanwhile no other thread gets it.
TEST(ReentrantLock, HolderTakesItAgainAndOthersWait) {
    TReentrantLock lock;
    lock.lock();
    ASSERT_TRUE(lock.try_lock());
    lock.lock();
    bool takenElsewhere = true;
    std::thread([&] { takenElsewhere = lock.try_lock(); }).join();
    EXPECT_FALSE(takenElsewhere);
    lock.unlock();
    lock.unlock();
    std::thread([&] { takenElsewhere = lock.try_lock(); }).join();
    EXPECT_FALSE(takenElsewhere) << "still held once";
    lock.unlock();
    std::thread([&] {
        takenElsewhere = lock.try_lock();
        if (takenElsewhere)
            lock.unlock();
    }).join();
    EXPECT_TRUE(takenElsewhere);
}

// Threads that take it in turn, nested, never find another inside.
TEST(ReentrantLock, KeepsThreadsApart) {
    TReentrantLock lock;
    int inside = 0;
    long long total = 0;
    bool overlapped = false;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                const std::lock_guard outer(lock);
                const std::lock_guard inner(lock);
                if (++inside != 1)
                    overlapped = true;
                ++total;
                --inside;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_FALSE(overlapped);
    EXPECT_EQ(total, 4 * 20000);
}

}  // namespace
}  // namespace qm::engine
