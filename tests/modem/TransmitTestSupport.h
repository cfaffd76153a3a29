#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "modem/transmit/Modulator.h"
#include "modem/transmit/TransmitTextSource.h"
#include "modem/transmit/Transmitter.h"
#include "modem/transmit/TransmitterListener.h"

namespace varkona::test {

// A transmit buffer holding a fixed text; counts its Clear() calls.
class QueueTextSource : public TransmitTextSource {
public:
    explicit QueueTextSource(std::string_view text = {}) { Add(text); }
    void Add(std::string_view text) {
        for (const char c : text) {
            queue.push_back(static_cast<std::uint8_t>(c));
        }
    }
    std::optional<std::uint8_t> NextCharacter() override {
        if (queue.empty()) {
            return std::nullopt;
        }
        const std::uint8_t c = queue.front();
        queue.pop_front();
        return c;
    }
    void Clear() override {
        queue.clear();
        ++clears;
    }
    std::deque<std::uint8_t> queue;
    int clears = 0;
};

class RecordingTransmitterListener : public TransmitterListener {
public:
    void CharacterSent(std::uint8_t code) override { sent.push_back(static_cast<char>(code)); }
    void CwIdStarted(std::string_view text) override { cwId.assign(text); }
    std::string sent;
    std::string cwId;
};

// Runs a transmission one sample at a time and records the symbol the
// modulator starts at each symbol step, until the transmission finishes or
// `maxSamples` have been made.
struct SymbolRun {
    std::vector<int> symbols;
    std::vector<std::int16_t> samples;
    bool finished = false;
};

inline SymbolRun RunSymbols(Transmitter& tx, Modulator& mod, std::size_t maxSamples = 2000000) {
    SymbolRun run;
    std::int16_t sample = 0;
    bool stepNext = true;  // the start forces a step at once
    tx.Start();
    while (run.samples.size() < maxSamples) {
        const std::uint32_t before = mod.SymbolClock();
        const RefillResult r = tx.Refill({&sample, 1});
        if (r == RefillResult::Finished) {
            run.finished = true;
            break;
        }
        if (r != RefillResult::Queued) {
            break;
        }
        if (stepNext) {
            run.symbols.push_back(mod.CurrentSymbol());
        }
        stepNext = mod.SymbolClock() < before;
        run.samples.push_back(sample);
    }
    return run;
}

}  // namespace varkona::test
