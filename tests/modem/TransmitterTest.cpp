/*
 * Runs the transmitter with a real modulator and BPSK encoder and compares the symbols it starts,
 * and in places the samples, with sequences built by hand. Rig wires the parts together,
 * RunSymbols pulls samples until the transmission finishes, and the small helpers assemble the
 * expected symbols. Symbols 0 to 3 are carrier phases in quarter turns and 4 is carrier off. Bytes
 * such as 0xAE, 0xA9 and 0xB0 in the text act as control codes for ending, clearing and CW
 * identification.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "modem/TransmitTestSupport.h"
#include "modem/codec/BpskEncoder.h"
#include "modem/codec/MorseTable.h"
#include "modem/transmit/Modulator.h"
#include "modem/transmit/Transmitter.h"

namespace varkona {
namespace {

using test::QueueTextSource;
using test::RecordingTransmitterListener;
using test::RunSymbols;

// Members are constructed in declaration order, so mod has to stay ahead of tx, whose initializer
// takes it. The constructor body runs once all members exist, which makes it possible to pass
// their addresses to tx.
struct Rig {
    explicit Rig(std::string_view text, ModemMode mode = ModemMode::Bpsk31) : source(text) {
        mod.SetFrequency(1000.0);
        tx.SetEncoder(&encoder);
        tx.SetMode(mode);
        tx.SetTextSource(&source);
        tx.SetListener(&listener);
    }
    Modulator mod{11025};
    BpskEncoder encoder;
    Transmitter tx{mod};
    QueueTextSource source;
    RecordingTransmitterListener listener;
};

std::vector<int> Repeat(int symbol, int count) {
    return std::vector<int>(count, symbol);
}

// Builds the symbols of a run of 0 bits, each half a turn from the last. The phase is updated in
// place so that consecutive pieces join up: starting from 0, three reversals give 2, 0, 2 and
// leave 2 for the next call.
std::vector<int> Reversals(int count, int& phase) {
    std::vector<int> v;
    for (int n = 0; n < count; ++n) {
        phase = (phase + 2) & 3;
        v.push_back(phase);
    }
    return v;
}

void Append(std::vector<int>& to, const std::vector<int>& more) {
    to.insert(to.end(), more.begin(), more.end());
}

TEST(Transmitter, SendsLeadInPreambleTextPostambleAndSilence) {
    // The 0xAE ends the transmission and is not itself reported as sent.
    Rig rig("e\xAE");
    const auto run = RunSymbols(rig.tx, rig.mod);
    ASSERT_TRUE(run.finished);

    std::vector<int> expected = Repeat(0, 4);  // lead-in carrier
    int phase = 0;
    Append(expected, Reversals(36, phase));  // preamble
    // 'e': "00" then "11": two reversals, two steady symbols.
    Append(expected, Reversals(2, phase));
    Append(expected, Repeat(phase, 2));
    Append(expected, Reversals(10, phase));  // postamble idle
    Append(expected, Repeat(0, 36));         // steady carrier
    Append(expected, Repeat(4, 1));          // ramp down
    // The expected part is 4 + 36 + 2 + 2 + 10 + 36 + 1 = 91 symbols. The run may be longer,
    // because silence fills it until the transmitter reports Finished.
    ASSERT_GE(run.symbols.size(), expected.size());
    EXPECT_EQ(std::vector<int>(run.symbols.begin(), run.symbols.begin() + expected.size()),
              expected);
    for (std::size_t n = expected.size(); n < run.symbols.size(); ++n) {
        EXPECT_EQ(run.symbols[n], 4) << n;
    }
    EXPECT_EQ(rig.listener.sent, "e");

    // The carrier rises from silence in the first symbol; after the ramp
    // down everything is silence.
    EXPECT_LT(std::abs(run.samples[0]), 100);
    // Searching backwards finds the last non-zero sample; its distance from rend is the number of
    // samples up to and including it.
    const auto lastSound = std::find_if(run.samples.rbegin(), run.samples.rend(),
                                        [](std::int16_t s) { return s != 0; });
    const auto soundLength = static_cast<std::size_t>(run.samples.rend() - lastSound);
    // A symbol lasts 11025 / 31.25 = 352.8 samples, so 91 symbols are about 32105; one symbol of
    // slack is allowed.
    EXPECT_NEAR(static_cast<double>(soundLength), expected.size() * 352.8, 353.0);
}

TEST(Transmitter, IdlesWhileNoTextAndFinishesOnTheMarkedBuffer) {
    Rig rig("");
    std::array<std::array<std::int16_t, 1024>, 4> buffers{};
    rig.tx.Start();
    // 20 buffers of 1024 samples are about 58 symbols, well past the 40 of lead-in and preamble.
    for (int n = 0; n < 20; ++n) {
        ASSERT_EQ(rig.tx.Refill(buffers[n % 4]), RefillResult::Queued);
    }
    // Idle: the counter keeps running in the text phase.
    EXPECT_GT(rig.tx.Counter(), 40u);
    EXPECT_LT(rig.tx.Counter(), Transmitter::kPostamble);
    EXPECT_FALSE(rig.tx.FinalBufferMarked());

    rig.source.Add("\xAE");
    int refills = 0;
    // The 20 refills above ended on buffer 3, so starting at 0 continues the rotation without a
    // break.
    std::size_t next = 0;
    RefillResult r = RefillResult::Queued;
    // The limit keeps a transmitter that fails to finish from hanging the test.
    while (r == RefillResult::Queued && refills < 200) {
        r = rig.tx.Refill(buffers[next]);
        next = (next + 1) % buffers.size();
        ++refills;
    }
    EXPECT_EQ(r, RefillResult::Finished);
    // Finishing also resets the counter and the buffer mark.
    EXPECT_EQ(rig.tx.Counter(), 0u);
    EXPECT_FALSE(rig.tx.FinalBufferMarked());
}

TEST(Transmitter, EndCodeAloneSendsNothing) {
    Rig rig("\xAE");
    std::array<std::int16_t, 1024> buffer{};
    // The non-zero fill shows that the refill really writes silence over the whole buffer.
    buffer.fill(123);
    rig.tx.Start();
    ASSERT_EQ(rig.tx.Refill(buffer), RefillResult::Queued);
    EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](std::int16_t s) { return s == 0; }));
    EXPECT_TRUE(rig.tx.FinalBufferMarked());
    EXPECT_EQ(rig.tx.Refill(buffer), RefillResult::Finished);
}

// The 0xA9 code ends the transmission as well, but calls Clear() on the text source, exactly once
// here.
TEST(Transmitter, EndAndClearEmptiesTheTransmitBuffer) {
    Rig rig("a\xA9");
    const auto run = RunSymbols(rig.tx, rig.mod);
    EXPECT_TRUE(run.finished);
    EXPECT_EQ(rig.listener.sent, "a");
    EXPECT_EQ(rig.source.clears, 1);
}

// Symbols of the CW identification of `cwId`, after the 10 idle symbols.
std::vector<int> CwSymbols(const std::string& cwId, int u) {
    // Here u is the length of a Morse unit in symbols. The leading 'T' is a single dash, so its
    // carrier joins this run: 19 + 3 = 22 symbols when u is 1.
    std::vector<int> v = Repeat(0, 19);  // carrier before the Morse
    for (const char ch : "T  " + cwId + " ") {
        std::uint32_t pattern = kMorseTable[static_cast<std::uint8_t>(ch)];
        // A pattern is read from the lowest bit up, 1 for a dash and 0 for a dot, and the highest
        // set bit only marks the end. 'A' is 0b110: dot, dash, then 1 stops the loop. A space has
        // no marks and adds just the gap below.
        for (; pattern > 1; pattern >>= 1) {
            Append(v, Repeat(0, ((pattern & 1u) != 0 ? 3 : 1) * u));
            Append(v, Repeat(4, u));
        }
        // Together with the unit of silence after the last mark this makes three units between
        // characters.
        Append(v, Repeat(4, 2 * u));
    }
    return v;
}

TEST(Transmitter, CwIdentificationInMorseAtBothSpeeds) {
    for (const int fast : {0, 1}) {
        Rig rig("k\xB0typed later");
        rig.tx.SetCwId(true, "de K1", fast);
        const auto run = RunSymbols(rig.tx, rig.mod);
        ASSERT_TRUE(run.finished);
        // Lead-in, preamble, 'k', 10 idle symbols, then the Morse part.
        const std::size_t cwStart = 4 + 36 + 10 + 10;  // 'k' is "00" + 10111101
        // A fast value of 1 means two symbols per unit, 0 means one.
        const auto expected = CwSymbols("de K1", fast == 1 ? 2 : 1);
        // Index 49 holds the last symbol of 'k'; the ten idle reversals at 50 to 59 continue from
        // its phase.
        int phase = run.symbols[cwStart - 11];
        const auto idle = Reversals(10, phase);
        EXPECT_EQ(
            std::vector<int>(run.symbols.begin() + cwStart - 10, run.symbols.begin() + cwStart),
            idle);
        ASSERT_GE(run.symbols.size(), cwStart + expected.size());
        EXPECT_EQ(std::vector<int>(run.symbols.begin() + cwStart,
                                   run.symbols.begin() + cwStart + expected.size()),
                  expected)
            << "fast " << fast;
        for (std::size_t n = cwStart + expected.size(); n < run.symbols.size(); ++n) {
            EXPECT_EQ(run.symbols[n], 4) << n;
        }
        // Text typed after the request is dropped, never sent.
        EXPECT_EQ(rig.listener.sent, "k");
        EXPECT_TRUE(rig.source.queue.empty());
        EXPECT_EQ(rig.listener.cwId, "CWID: de K1");
    }
}

TEST(Transmitter, CwRequestWithoutCwIdIsCharacterZero) {
    Rig rig("\xB0\xAE");
    const auto run = RunSymbols(rig.tx, rig.mod);
    EXPECT_TRUE(run.finished);
    // The length has to be given, since a plain "\0" literal would convert to an empty string.
    EXPECT_EQ(rig.listener.sent, std::string(1, '\0'));
    EXPECT_EQ(rig.listener.cwId, "");
}

TEST(Transmitter, TuneHoldsASteadyCarrier) {
    Rig rig("abc");
    rig.tx.SetTune(true);
    // Tuning does not end by itself, so the run is capped at about 200 symbols.
    const auto run = RunSymbols(rig.tx, rig.mod, 200 * 353);
    EXPECT_FALSE(run.finished);
    ASSERT_GT(run.symbols.size(), 150u);
    EXPECT_TRUE(std::all_of(run.symbols.begin(), run.symbols.end(), [](int s) { return s == 0; }));
    // The counter is held within the four lead-in symbols, so the text is not reached.
    EXPECT_LE(rig.tx.Counter(), 3u);
    EXPECT_EQ(rig.listener.sent, "");
}

TEST(Transmitter, FskIdleAlternatesQuarterTurns) {
    Rig rig("\xAE", ModemMode::Fsk31);
    // Removing the end code leaves an empty source, so the transmitter idles instead of ending.
    rig.source.queue.clear();
    const auto run = RunSymbols(rig.tx, rig.mod, 60 * 353);
    ASSERT_GT(run.symbols.size(), 50u);
    // The comparison looks back two symbols; from 6 on, all three lie after the four lead-in
    // symbols.
    for (std::size_t n = 6; n < 40; ++n) {
        // Modulo 4, a step of 1 is a quarter turn forward and 3 a quarter turn back; the direction
        // must change at each symbol.
        const int step = (run.symbols[n] - run.symbols[n - 1] + 4) & 3;
        const int before = (run.symbols[n - 1] - run.symbols[n - 2] + 4) & 3;
        EXPECT_TRUE(step == 1 || step == 3) << n;
        EXPECT_NE(step, before) << n;
    }
}

TEST(Transmitter, ModesThatCannotSendLeaveTheBufferUnqueued) {
    for (const int number : {10, 6, -1}) {
        Rig rig("abc\xAE", ModeFromNumber(number));
        std::array<std::int16_t, 1024> buffer{};
        rig.tx.Start();
        EXPECT_EQ(rig.tx.Refill(buffer), RefillResult::NotQueued) << number;
    }
    // The mode can send here, but without an encoder the refill is refused in the same way.
    Rig rig("abc\xAE");
    rig.tx.SetEncoder(nullptr);
    std::array<std::int16_t, 1024> buffer{};
    rig.tx.Start();
    EXPECT_EQ(rig.tx.Refill(buffer), RefillResult::NotQueued);
}

TEST(MorseTable, InternationalAndPunctuation) {
    struct Case {
        char c;
        const char* morse;
    };
    const Case cases[] = {{'A', ".-"},     {'a', ".-"},     {'Q', "--.-"},   {'0', "-----"},
                          {'9', "----."},  {',', "--..--"}, {'?', "..--.."}, {'/', "-..-."},
                          {'\\', "-..-."}, {'=', "-...-"},  {'.', ""},       {' ', ""}};
    // Characters without Morse, such as '.' and the space, have a pattern of at most 1 and give an
    // empty string. 'Q' is 0b11011, which read from the low end is dash, dash, dot, dash and the
    // end mark.
    for (const Case& c : cases) {
        std::string morse;
        for (std::uint32_t p = kMorseTable[static_cast<std::uint8_t>(c.c)]; p > 1; p >>= 1) {
            morse += (p & 1u) != 0 ? '-' : '.';
        }
        EXPECT_EQ(morse, c.morse) << c.c;
    }
}

}  // namespace
}  // namespace varkona
