#pragma once

#include <complex>
#include <cstddef>
#include <span>

namespace varkona {

// Symbol clock for a matched-filtered PSK signal, taken from the energy of many symbols: the
// filtered power peaks at every symbol centre, so the phase of its component at the symbol rate
// (a running average over many symbols) says where the centres lie. Works on any data with some
// phase changes, needs no single reversal and no preamble. Picks one interpolated sample per
// symbol.
class PskSymbolTiming {
public:
    // samplesPerSymbol > 2 (need not be an integer); averagingSymbols: the averaging time
    // constant in symbols.
    void Configure(double samplesPerSymbol, double averagingSymbols);

    // Takes filtered samples, writes one sample per symbol centre; returns how many (at most
    // out.size(); size out for in.size() / samplesPerSymbol + 1).
    std::size_t Process(std::span<const std::complex<float>> in,
                        std::span<std::complex<float>> out);

    void Reset();

    // Where the symbol centres sit in the clock, in symbols (0..1).
    double CentrePhase() const { return centre_; }

private:
    double step_ = 1.0 / 16.0;
    double minimumWeight_ = 1.0 / 512.0;
    double clock_ = 0.0;
    double centre_ = 0.0;
    double previousOffset_ = 0.0;
    double samplesSinceSymbol_ = 0.0;
    double samplesPerSymbol_ = 16.0;
    double count_ = 0.0;
    std::complex<double> energy_{};
    std::complex<double> rotor_{1.0, 0.0};
    std::complex<double> rotorStep_{1.0, 0.0};
    std::complex<float> previous_{};
};

}  // namespace varkona
