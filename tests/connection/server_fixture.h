#pragma once
// A real ServerCore on a loopback port, in a scratch directory that is also the current
// directory (where the logs go), with short protocol timings.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include "connection/server_core.h"
#include "register/current_state_file.h"
#include "scratch_dir.h"
#include "short_timings.h"
#include "unit-sim/simulated_unit.h"
#include "wait_until.h"

namespace serwer::test {

class ServerFixture : public ::testing::Test {
protected:
    void StartServer(ServerConfig config = {}) {
        config.dataDir = dir_.path().string();
        if (config.timings.closePause == Timings::Production().closePause) {
            config.timings = ShortTimings();
        }
        core_ = std::make_unique<ServerCore>(std::move(config), observer_);
        core_->StartServer(0);
    }

    unit_sim::UnitOptions Unit(const std::string& registration) const {
        unit_sim::UnitOptions unit;
        unit.port = core_->Port();
        unit.status.registration = registration;
        unit.sessionTimeout = std::chrono::milliseconds(20000);
        return unit;
    }

    // Runs the unit, then waits until the server has finished with every connection, since a
    // unit may close before the server is done with what it sent.
    unit_sim::UnitResult Send(const unit_sim::UnitOptions& unit) {
        auto result = unit_sim::SimulatedUnit(unit).Run();
        WaitUntilNoConnections();
        return result;
    }

    void WaitUntilNoConnections() {
        EXPECT_TRUE(WaitUntil([this] { return core_->OpenConnectionCount() == 0; }))
            << "the server still holds connections";
    }

    std::string Log(const std::string& name) const { return ReadFileBytes(dir_.path() / name); }

    // Rows of the working table, read under the lock.
    VehicleRow Row(const std::string& nazwa) {
        TableGuard guard = core_->Lock().Take();
        const VehicleRow* row = guard->Find(nazwa);
        return row != nullptr ? *row : VehicleRow{};
    }
    std::size_t RowCount() { return core_->Lock().Take()->Size(); }

    ScratchDir dir_;
    CurrentDirectory cwd_{dir_.path()};
    NullServerObserver observer_;
    // For tests that set the time; declared before the server, whose threads (the history
    // writer's among them) read it until the server is gone.
    ManualClock clock_{*MakeDateTime(2011, 3, 15, 14, 5, 9)};
    std::unique_ptr<ServerCore> core_;
};

}  // namespace serwer::test
