/*
 * Test doubles that store what the modem's output interfaces deliver, so that a test can inspect
 * it afterwards. Each override appends its arguments to a public vector or string in call order,
 * and the symbol recorder also counts resets. Nothing is cleared between calls, so a recorder
 * shared by several runs accumulates their output.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "modem/codec/CharacterOutput.h"
#include "modem/receive/ScopeOutput.h"
#include "modem/receive/SymbolOutput.h"

namespace varkona::test {

// Collects decoded characters as a byte string, with the channel of the last one.
class RecordingCharacterOutput : public CharacterOutput {
public:
    void Character(int channel, int code) override {
        // Only the low 8 bits are kept; codes from 128 up may become negative chars, so compare
        // them as chars.
        text.push_back(static_cast<char>(code & 0xFF));
        lastChannel = channel;
    }
    std::string text;
    // Stays -1 until the first character arrives.
    int lastChannel = -1;
};

struct ScopePoint {
    int channel;
    std::int32_t value;
    std::int32_t magnitude;
};

class RecordingScopeOutput : public ScopeOutput {
public:
    void ScopeValue(int channel, std::int32_t value, std::int32_t magnitude) override {
        points.push_back({channel, value, magnitude});
    }
    std::vector<ScopePoint> points;
};

struct SymbolSample {
    std::int32_t i;
    std::int32_t q;
    std::int32_t level;
};

class RecordingSymbolOutput : public SymbolOutput {
public:
    void BitInput(int bit) override { bits.push_back(bit); }
    void SymbolInput(std::int32_t i, std::int32_t q, std::int32_t level) override {
        symbols.push_back({i, q, level});
    }
    void Reset() override { ++resets; }
    std::vector<int> bits;
    std::vector<SymbolSample> symbols;
    int resets = 0;
};

}  // namespace varkona::test
