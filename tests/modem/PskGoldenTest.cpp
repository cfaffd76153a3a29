/*
 * Runs a synthetic PSK signal through the demodulator and a decoder and compares each symbol's
 * integer results with rows read from a text file. The demodulator feeds a tap, which passes the
 * symbol on to the decoder and then records it with the decoder's resulting state. The comparison
 * is exact, so even a changed rounding or shift in the receiver can fail it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "modem/codec/BpskDecoder.h"
#include "modem/codec/QpskDecoder.h"
#include "modem/dsp/SineTable.h"
#include "modem/receive/PskDemodulator.h"
#include "modem/receive/ScopeOutput.h"

// Golden vectors from data/make_psk_golden.py, an independent model of the receiver's integer
// arithmetic: every symbol, phase change, estimate, quality and decision must match exactly.

namespace varkona {
namespace {

struct Row {
    std::int64_t i, q, level, delta, estimate, quality, bit;
    bool operator==(const Row&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Row& r) {
    return os << r.i << ' ' << r.q << ' ' << r.level << ' ' << r.delta << ' ' << r.estimate << ' '
              << r.quality << ' ' << r.bit;
}

// Blocks are a label, a row count and that many rows of seven numbers; a block with another label
// is still read in full to reach the next one. A missing file or label gives an empty vector,
// which the caller's size check catches.
std::vector<Row> ReadGolden(const std::string& name) {
    std::ifstream in(std::string(VARKONA_TEST_DATA) + "/psk_golden.txt");
    std::string label;
    std::size_t count = 0;
    while (in >> label >> count) {
        std::vector<Row> rows(count);
        for (Row& r : rows) {
            in >> r.i >> r.q >> r.level >> r.delta >> r.estimate >> r.quality >> r.bit;
        }
        if (label == name) {
            return rows;
        }
    }
    return {};
}

// The script's input: a 5950-per-sample NCO carrying one random quarter-turn step per symbol,
// plus uniform noise, all from one 32-bit LCG.
std::vector<std::int16_t> GoldenInput(std::size_t count, bool qpsk, std::uint32_t seed) {
    std::uint32_t state = seed;
    auto next = [&state] {
        state = state * 1664525U + 1013904223U;
        return static_cast<int>(state >> 16);
    };
    std::vector<std::int16_t> out(count);
    std::uint16_t phase = 0;
    int quarter = 0;
    std::size_t symbol = SIZE_MAX;
    for (std::size_t n = 0; n < count; ++n) {
        // A symbol lasts 352.8 samples (11025 / 31.25), kept in integers: n = 352 still gives 0, n
        // = 353 gives 1. `symbol` starts at SIZE_MAX so that sample 0 draws a step too.
        const std::size_t k = n * 1000 / 352800;
        if (k != symbol) {
            symbol = k;
            // Drawn before the sample's noise from the same generator, so the order of the draws
            // is part of the golden data. BPSK keeps only bit 1, a step of 0 or 2 quarter turns.
            const int step = next() & 3;
            quarter = (quarter + (qpsk ? step : (step & 2))) & 3;
        }
        phase = static_cast<std::uint16_t>(phase + 5950);
        int v =
            (8000 * SineTable::Sin16(static_cast<std::uint16_t>(phase + quarter * 16384))) >> 15;
        v += (next() & 4095) - 2048;
        out[n] = static_cast<std::int16_t>(std::clamp(v, -32768, 32767));
    }
    return out;
}

class Tap : public SymbolOutput, public ScopeOutput {
public:
    explicit Tap(BpskDecoder& dec) : dec_(dec) { dec_.SetScopeOutput(this); }
    void BitInput(int) override {}
    void Reset() override {}
    void ScopeValue(int, std::int32_t value, std::int32_t) override { delta_ = value; }
    void SymbolInput(std::int32_t i, std::int32_t q, std::int32_t level) override {
        // The decoder must run first: the row takes the phase change, estimate, quality and bit as
        // they stand after this symbol.
        dec_.SymbolInput(i, q, level);
        rows.push_back({i, q, level, delta_, dec_.PhaseOffsetEstimate(), dec_.SignalQuality(),
                        dec_.LastBit()});
    }
    std::vector<Row> rows;

private:
    BpskDecoder& dec_;
    std::int32_t delta_ = 0;
};

TEST(PskGolden, ReceiverMatchesReferenceModel) {
    const struct {
        const char* name;
        bool qpsk;
        std::uint32_t seed;
    } cases[] = {{"bpsk", false, 12345}, {"qpsk", true, 777}};
    for (const auto& tc : cases) {
        const auto golden = ReadGolden(tc.name);
        ASSERT_GT(golden.size(), 80U) << tc.name;
        BpskDecoder bpsk;
        QpskDecoder qpsk;
        BpskDecoder& dec = tc.qpsk ? qpsk : bpsk;
        Tap tap(dec);
        PskDemodulator demod(11025, 1000.0, 31.25);
        demod.SetOutput(&tap);
        // Three seconds hold 93.75 symbols, hence the lower bound of 80 above.
        const auto input = GoldenInput(3 * 11025, tc.qpsk, tc.seed);
        demod.ProcessSamples(input.data(), input.size());
        ASSERT_EQ(tap.rows.size(), golden.size()) << tc.name;
        for (std::size_t k = 0; k < golden.size(); ++k) {
            ASSERT_EQ(tap.rows[k], golden[k]) << tc.name << " symbol " << k;
        }
    }
}

}  // namespace
}  // namespace varkona
