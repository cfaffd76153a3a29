#pragma once

#include <array>
#include <cstdint>

namespace varkona {

// Two cascaded running-sum (boxcar) filters of length N (at most Capacity), sharing the caller's
// index 0..N-1. The second sum is the input convolved with a triangle of length 2N-1 and gain N^2.
template <int Capacity = 32>
class BoxcarPair {
public:
    // Feeds v at delay-line position k (0..N-1) and returns the second sum.
    std::int32_t Update(std::int32_t v, int k) {
        const auto i = static_cast<std::size_t>(k);
        s1_ += v - d1_[i];
        d1_[i] = v;
        s2_ += s1_ - d2_[i];
        d2_[i] = s1_;
        return s2_;
    }

    void Reset() {
        s1_ = 0;
        s2_ = 0;
        d1_.fill(0);
        d2_.fill(0);
    }

    std::int32_t FirstSum() const { return s1_; }
    std::int32_t Sum() const { return s2_; }

private:
    std::int32_t s1_ = 0;
    std::int32_t s2_ = 0;
    std::array<std::int32_t, Capacity> d1_{};
    std::array<std::int32_t, Capacity> d2_{};
};

}  // namespace varkona
