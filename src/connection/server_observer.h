#pragma once
// What the server core has to show: the texts of lbIlosc, lbWontki and lbPlanOdczytu. Called on
// connection threads; an implementation hands the text to its own thread and never waits.
#include <string>

namespace serwer {

class ServerObserver {
public:
    virtual ~ServerObserver() = default;
    virtual void ShowPacketCount(const std::string& text) = 0;
    virtual void ShowThreadCount(const std::string& text) = 0;
    virtual void ShowPlannedReading(const std::string& text) = 0;
};

class NullServerObserver final : public ServerObserver {
public:
    void ShowPacketCount(const std::string&) override {}
    void ShowThreadCount(const std::string&) override {}
    void ShowPlannedReading(const std::string&) override {}
};

}  // namespace serwer
