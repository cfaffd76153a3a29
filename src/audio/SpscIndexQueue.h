#pragma once

#include <array>
#include <atomic>
#include <cstddef>

namespace varkona {

// Lock-free single-producer single-consumer queue of small integers, used to
// pass buffer indices between a device thread and the owning thread.
template <std::size_t Capacity>
class SpscIndexQueue {
public:
    bool Push(int value) {
        const std::size_t tail = tail_.load(std::memory_order_relaxed);
        const std::size_t next = (tail + 1) % kSlots;
        if (next == head_.load(std::memory_order_acquire)) {
            return false;
        }
        slots_[tail] = value;
        tail_.store(next, std::memory_order_release);
        return true;
    }

    bool Pop(int& value) {
        const std::size_t head = head_.load(std::memory_order_relaxed);
        if (head == tail_.load(std::memory_order_acquire)) {
            return false;
        }
        value = slots_[head];
        head_.store((head + 1) % kSlots, std::memory_order_release);
        return true;
    }

    bool Empty() const {
        return head_.load(std::memory_order_acquire) == tail_.load(std::memory_order_acquire);
    }

    // Only while neither side is using the queue.
    void Clear() {
        head_.store(0, std::memory_order_relaxed);
        tail_.store(0, std::memory_order_relaxed);
    }

private:
    static constexpr std::size_t kSlots = Capacity + 1;
    std::array<int, kSlots> slots_{};
    std::atomic<std::size_t> head_{0};
    std::atomic<std::size_t> tail_{0};
};

}  // namespace varkona
