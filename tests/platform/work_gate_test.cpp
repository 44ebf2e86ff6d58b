/*
 * Runs eight threads through one WorkGate, 200 entries each, holding the Pass across a yield, and
 * records the most threads ever inside at once. That figure must be at least one and never above
 * the slot count, for one slot and for two.
 */
#include "platform/work_gate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace serwer {
namespace {

TEST(WorkGate, NeverLetsMoreThanItsSlotsInAtOnce) {
    for (const int slots : {1, 2}) {
        SCOPED_TRACE(slots);
        WorkGate gate(slots);
        std::atomic<int> inside{0};
        std::atomic<int> most{0};
        std::vector<std::thread> workers;
        for (int w = 0; w < 8; ++w) {
            workers.emplace_back([&] {
                for (int i = 0; i < 200; ++i) {
                    const WorkGate::Pass pass = gate.Enter();
                    const int now = ++inside;
                    int seen = most.load();
                    // Raises most to now unless a larger value is already stored; a failed
                    // exchange reloads seen and loops.
                    while (now > seen && !most.compare_exchange_weak(seen, now)) {
                    }
                    std::this_thread::yield();
                    --inside;
                }
            });
        }
        for (auto& worker : workers) {
            worker.join();
        }
        EXPECT_LE(most.load(), slots);
        EXPECT_GE(most.load(), 1);
        // Every pass left: the gate takes `slots` more at once.
        std::vector<WorkGate::Pass> passes;
        for (int i = 0; i < slots; ++i) {
            passes.push_back(gate.Enter());
        }
    }
}

}  // namespace
}  // namespace serwer
