#pragma once
// At most a few threads at a time in CPU-heavy background work (a reading's analyses and its
// compressed data file). Hundreds of readings due at the same hour would otherwise all be
// runnable at once, and a status record, a few milliseconds of work, would queue behind them for
// its share of the CPU. The total work is the same; it is only done in turns.
#include <semaphore>
#include <utility>

namespace serwer {

class WorkGate {
public:
    // Leaves the gate when it goes; an empty pass holds nothing.
    class Pass {
    public:
        Pass() = default;
        explicit Pass(WorkGate* gate) : gate_(gate) {}
        Pass(Pass&& other) noexcept : gate_(std::exchange(other.gate_, nullptr)) {}
        Pass& operator=(Pass&&) = delete;
        Pass(const Pass&) = delete;
        Pass& operator=(const Pass&) = delete;
        ~Pass() {
            if (gate_ != nullptr) {
                gate_->slots_.release();
            }
        }

    private:
        WorkGate* gate_ = nullptr;
    };

    explicit WorkGate(int count) : slots_(count) {}

    // Waits for a free slot.
    Pass Enter() {
        slots_.acquire();
        return Pass(this);
    }

private:
    std::counting_semaphore<> slots_;
};

}  // namespace serwer
