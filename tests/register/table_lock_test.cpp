/*
 * Checks WorkingTable, the set of vehicle rows keyed by nazwa, and TableLock, which hands out the
 * table only through a TableGuard. Take waits for the lock, while TakeForWriting also waits until
 * no other holder or waiter remains. A guard gives up the lock on Release or when it is destroyed,
 * including while an exception passes through. LockBusy reports true while anyone holds the lock
 * or waits for it.
 */
#include "register/table_lock.h"

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace serwer {
namespace {

using namespace std::chrono_literals;

// Spins (with short sleeps) until the condition holds; bounded so a fault fails instead of hanging.
template <typename Condition>
bool Eventually(Condition condition) {
    // 5000 tries with a pause of at least 1 ms each give up only after about five seconds or more.
    for (int i = 0; i < 5000; ++i) {
        if (condition()) {
            return true;
        }
        std::this_thread::sleep_for(1ms);
    }
    return false;
}

TEST(WorkingTable, KeyedByExactNazwaAndWalkedInNazwaOrder) {
    WorkingTable table;
    table.FindOrAppend("WZ2");
    table.FindOrAppend("GD1").przebieg = 5;
    // Differs from WZ2 only in case, so it becomes a separate row.
    table.FindOrAppend("wz2");
    EXPECT_EQ(table.FindOrAppend("GD1").przebieg, 5);  // found, not appended again
    EXPECT_EQ(table.Find("Gd1"), nullptr);
    EXPECT_EQ(table.FindOrAppend("NEW").licznikOdczytow, 0);

    std::vector<std::string> order;
    for (const VehicleRow& row : table.Rows()) {
        order.push_back(row.nazwa);
    }
    // Rows are walked in byte order of nazwa, with uppercase before lowercase, not in the order
    // they were added.
    EXPECT_EQ(order, (std::vector<std::string>{"GD1", "NEW", "WZ2", "wz2"}));

    VehicleRow duplicate;
    duplicate.nazwa = "GD1";
    // A duplicate or an empty nazwa makes Append throw and leaves the table as it was: still four
    // rows, and GD1 unchanged.
    EXPECT_THROW(table.Append(duplicate), std::exception);
    EXPECT_THROW(table.Append(VehicleRow{}), std::exception);  // no NAZWA
    EXPECT_EQ(table.Size(), 4u);
    EXPECT_EQ(table.Find("GD1")->przebieg, 5);
}

TEST(TableLock, NoIncrementIsLostUnderContention) {
    TableLock lock;
    constexpr int kThreads = 8;
    constexpr int kRounds = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&lock, t] {
            for (int i = 0; i < kRounds; ++i) {
                // Half use the writers' rule, half take the lock directly.
                TableGuard guard = t % 2 ? lock.TakeForWriting() : lock.Take();
                auto& counter = guard->FindOrAppend("GD1").licznikOdczytow;
                // The read and the write are separate steps, and only the guard keeps another
                // thread from writing between them, so the total must be exactly 8 × 500 = 4000.
                const int seen = *counter;
                std::this_thread::yield();  // widen the window a lost update would need
                counter = seen + 1;
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_FALSE(lock.LockBusy());
    EXPECT_EQ(lock.Take()->Find("GD1")->licznikOdczytow, kThreads * kRounds);
}

TEST(TableLock, BusyWhileHeldOrWaitedForAndFreeAfterEveryOutcome) {
    TableLock lock;
    EXPECT_FALSE(lock.LockBusy());

    std::atomic<bool> waiterHasIt = false;
    std::thread waiter;
    {
        TableGuard guard = lock.Take();
        EXPECT_TRUE(lock.LockBusy());
        // The waiter blocks in Take until the guard is released. It then holds its own guard for
        // 20 ms, so LockBusy can be checked while only the waiter holds the lock.
        waiter = std::thread([&] {
            TableGuard second = lock.Take();
            waiterHasIt = true;
            std::this_thread::sleep_for(20ms);
        });
        std::this_thread::sleep_for(20ms);
        EXPECT_FALSE(waiterHasIt);
        guard.Release();
        EXPECT_FALSE(guard.Holds());
        // Only the waiter is counted now, and it still makes the lock busy.
        EXPECT_TRUE(Eventually([&] { return waiterHasIt.load(); }));
        EXPECT_TRUE(lock.LockBusy());
    }
    waiter.join();
    // The waiter's guard is destroyed when its thread ends, so after join nobody holds the lock or
    // waits for it.
    EXPECT_FALSE(lock.LockBusy());

    // An error passing through the guarded section releases the lock.
    EXPECT_THROW(
        {
            TableGuard guard = lock.TakeForWriting();
            throw std::runtime_error("zapis nieudany");
        },
        std::runtime_error);
    EXPECT_FALSE(lock.LockBusy());
}

TEST(TableLock, WritersRuleWaitsUntilNobodyHoldsOrWaits) {
    TableLock lock;
    TableGuard held = lock.Take();
    std::atomic<bool> writerIn = false;
    std::thread writer([&] {
        // The writer waits in TakeForWriting while the main thread holds the lock. Releasing the
        // lock lets the writer in, and join proves that it finished.
        TableGuard guard = lock.TakeForWriting();
        writerIn = true;
    });
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(writerIn);
    held.Release();
    writer.join();
    EXPECT_TRUE(writerIn);
    EXPECT_FALSE(lock.LockBusy());
}

}  // namespace
}  // namespace serwer
