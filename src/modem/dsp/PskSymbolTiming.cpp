#include "modem/dsp/PskSymbolTiming.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace varkona {

void PskSymbolTiming::Configure(double samplesPerSymbol, double averagingSymbols) {
    samplesPerSymbol_ = std::max(samplesPerSymbol, 2.5);
    step_ = 1.0 / samplesPerSymbol_;
    minimumWeight_ = 1.0 / std::max(averagingSymbols * samplesPerSymbol_, 1.0);
    const double w = -2.0 * std::numbers::pi * step_;
    rotorStep_ = {std::cos(w), std::sin(w)};
    Reset();
}

void PskSymbolTiming::Reset() {
    clock_ = 0.0;
    centre_ = 0.0;
    previousOffset_ = 0.0;
    samplesSinceSymbol_ = 0.0;
    count_ = 0.0;
    energy_ = {};
    rotor_ = {1.0, 0.0};
    previous_ = {};
}

std::size_t PskSymbolTiming::Process(std::span<const std::complex<float>> in,
                                     std::span<std::complex<float>> out) {
    std::size_t produced = 0;
    for (const std::complex<float> y : in) {
        clock_ += step_;
        if (clock_ >= 1.0) {
            clock_ -= 1.0;
        }
        rotor_ *= rotorStep_;
        // rotor_ = exp(-j 2 pi clock); resynchronised to the clock to stop drift.
        if (clock_ < step_) {
            const double w = -2.0 * std::numbers::pi * clock_;
            rotor_ = {std::cos(w), std::sin(w)};
        }
        // Fast start: a plain average until the time constant is reached.
        count_ += 1.0;
        const double weight = std::max(1.0 / count_, minimumWeight_);
        energy_ += weight * (static_cast<double>(std::norm(y)) * rotor_ - energy_);
        if (std::norm(energy_) > 0.0) {
            // power ~ a + b cos(2 pi (clock - centre)): the average of power x rotor has the
            // phase -2 pi centre.
            double c = -std::arg(energy_) / (2.0 * std::numbers::pi);
            centre_ = c < 0.0 ? c + 1.0 : c;
        }
        double offset = clock_ - centre_;
        if (offset < 0.0) {
            offset += 1.0;
        }
        samplesSinceSymbol_ += 1.0;
        // The clock passes the centre between the previous sample and this one.
        if (offset < previousOffset_ && previousOffset_ - offset > 0.5 &&
            samplesSinceSymbol_ > 0.5 * samplesPerSymbol_ && produced < out.size()) {
            const double before = 1.0 - previousOffset_;
            const double span = before + offset;
            const float mu = span > 0.0 ? static_cast<float>(before / span) : 0.0f;
            out[produced++] = previous_ + mu * (y - previous_);
            samplesSinceSymbol_ = 0.0;
        }
        previousOffset_ = offset;
        previous_ = y;
    }
    return produced;
}

}  // namespace varkona
