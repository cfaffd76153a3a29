#pragma once

#include <array>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <span>

namespace varkona {

// Soft-decision sequence decoder for coherently received QPSK31 symbols. One trellis holds the
// convolutional encoder's register and the carrier's absolute quarter turn (16 x 4 states), so
// the differential phase code, the convolutional code and the matched filter's overlap with
// the previous symbol are all decoded together from the complex symbol values. Gives the
// Varicode bit kDepth symbols late.
class QpskSequenceDecoder {
public:
    static constexpr int kStates = 64;
    static constexpr int kDepth = 40;

    // Share of each neighbour in a matched-filtered symbol (1/6 for the cosine-shaped symbol).
    void SetNeighbourShare(float share) { share_ = share; }
    // Sideband-inverted symbol map (+90 and -90 degrees exchanged).
    void SetInverted(bool inverted) { inverted_ = inverted; }
    bool Inverted() const { return inverted_; }

    // Takes one phase-corrected symbol, scaled so a lone symbol has magnitude 1 (exactly 0 for
    // digital silence); returns the Varicode bit decided kDepth symbols back.
    int Step(std::complex<float> symbol);
    // Step for each symbol of in; bits to out (out.size() >= in.size()). Returns in.size().
    std::size_t Process(std::span<const std::complex<float>> in, std::span<std::uint8_t> out);

    // The best path's carrier phase, in quarter turns, at the symbol just stepped and at the
    // one before: the decoder's own tentative decisions, with the code's help (from a state,
    // only two of the four phase changes can follow).
    int Quarter() const { return quarter_; }
    int PreviousQuarter() const { return previousQuarter_; }

    // Forgets the history; the next kDepth bits are 0 (idle).
    void Reset();

private:
    float share_ = 1.0f / 6.0f;
    bool inverted_ = false;
    bool afterSilence_ = false;
    int quarter_ = 0;
    int previousQuarter_ = 0;
    std::array<float, kStates> metric_{};
    std::array<std::uint64_t, kStates> path_{};
};

}  // namespace varkona
