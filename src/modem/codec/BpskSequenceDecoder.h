#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace varkona {

// Maximum-likelihood sequence detector for coherently received BPSK31/BPSK63 symbols. The
// transmitted symbol shape overlaps its neighbours, so a matched filter leaves each symbol with a
// share of both neighbours; the two-state trellis (the previous symbol's sign) takes that into
// account instead of losing it as noise. The bit per symbol is the differential one (1: same
// sign as before, 0: a reversal), decided kDepth symbols late.
class BpskSequenceDecoder {
public:
    static constexpr int kDepth = 24;

    // Share of each neighbour in a matched-filtered symbol (1/6 for the cosine-shaped symbol).
    void SetNeighbourShare(float share) { share_ = share; }

    // Takes one symbol's in-phase value, scaled so a lone symbol is +-1 (exactly 0 for digital
    // silence); returns the bit decided kDepth symbols back.
    int Step(float symbol);
    // Step for each value of in; bits to out (out.size() >= in.size()). Returns in.size().
    std::size_t Process(std::span<const float> in, std::span<std::uint8_t> out);

    // The best path's sign (+1 or -1) at the symbol just stepped and at the one before.
    int Sign() const { return sign_; }
    int PreviousSign() const { return previousSign_; }

    // Forgets the history; the next kDepth bits are 0 (idle).
    void Reset();

private:
    float share_ = 1.0f / 6.0f;
    bool afterSilence_ = false;
    int sign_ = 1;
    int previousSign_ = 1;
    std::array<float, 2> metric_{};
    std::array<std::uint64_t, 2> path_{};
};

}  // namespace varkona
