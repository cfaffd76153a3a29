/*
 * Estimates a frequency offset from the phase turn between a sample's power and the one taken lag_
 * samples earlier, which Step averages and CyclesPerSample scales.
 */
#include "modem/dsp/PowerFrequencyDiscriminator.h"

#include <algorithm>
#include <numbers>

namespace varkona {

void PowerFrequencyDiscriminator::Configure(int order, std::size_t lag, double weight) {
    order_ = order == 4 ? 4 : 2;
    lag_ = std::clamp<std::size_t>(lag, 1, kMaxLag);
    weight_ = weight;
    Reset();
}

void PowerFrequencyDiscriminator::Step(std::complex<double> x) {
    const std::complex<double> square = x * x;
    const std::complex<double> powered = order_ == 4 ? square * square : square;
    // pos_ cycles through lag_ slots, so the slot about to be overwritten is lag_ samples old.
    const std::complex<double> lagged = powered_[pos_];
    powered_[pos_] = powered;
    pos_ = pos_ + 1 >= lag_ ? 0 : pos_ + 1;
    const std::complex<double> turn = powered * std::conj(lagged);
    turn_ += weight_ * (turn - turn_);
    magnitude_ += weight_ * (std::abs(turn) - magnitude_);
}

double PowerFrequencyDiscriminator::CyclesPerSample() const {
    if (magnitude_ <= 0.0) {
        return 0.0;
    }
    // Undoes both the power and the lag: with order_ 2 and lag_ 4, a turn of pi/2 is 1/32 cycle
    // per sample.
    return std::arg(turn_) / (2.0 * std::numbers::pi * order_ * static_cast<double>(lag_));
}

void PowerFrequencyDiscriminator::Reset() {
    powered_.fill({});
    pos_ = 0;
    turn_ = {};
    magnitude_ = 0.0;
}

}  // namespace varkona
