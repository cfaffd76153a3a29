// Text sent by the transmitter and decoded by the engine's receive channel.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "LoopbackSupport.h"
#include "modem/ModemEngine.h"

namespace varkona {
namespace {

using test::AirOptions;

// Text with the printable ASCII range plus line ends, high bytes and control bytes. 0xAE has to
// stay out, since Transmit uses it as the end code and it would cut the text short.
std::string AllPrintable() {
    std::string s = "CQ CQ de TEST1 pse k\r\n";
    for (int c = 32; c < 127; ++c) {
        s.push_back(static_cast<char>(c));
    }
    s += "\r\n\xE4\xF6\xFC\xDF \x80\xFF\x01\x7F end";
    return s;
}

const std::string kQso =
    "TEST2 de TEST1 good morning, thanks for the call. Name is Pat, QTH near the river, "
    "rig runs 30 W into a dipole. How copy? 599 599 73 and good DX. 0123456789 ?/=+-.,:\r\n"
    "the quick brown fox jumps over the lazy dog THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG\r\n";

struct Case {
    const char* name;
    ModemMode mode;
    bool inverted;
    double frequency;
    int sampleRate;
};

// The noise, offset and clock tests pick entries by index (0 BPSK31, 1 BPSK63, 2 QPSK31), so new
// cases belong at the end.
const Case kCases[] = {
    {"BPSK31", ModemMode::Bpsk31, false, 1000.0, 11025},
    {"BPSK63", ModemMode::Bpsk63, false, 1500.0, 11025},
    {"QPSK31", ModemMode::Qpsk31, false, 1000.0, 11025},
    {"QPSK31 inverted", ModemMode::Qpsk31, true, 800.0, 11025},
    {"BPSK31 8 kHz", ModemMode::Bpsk31, false, 2200.0, 8000},
    {"QPSK31 12 kHz", ModemMode::Qpsk31, false, 600.0, 12000},
    {"BPSK63 7 kHz", ModemMode::Bpsk63, false, 1000.0, 7000},
};

AirOptions OptionsOf(const Case& c) {
    AirOptions o;
    o.mode = c.mode;
    o.inverted = c.inverted;
    o.frequency = c.frequency;
    o.sampleRate = c.sampleRate;
    return o;
}

TEST(Loopback, TextComesBackUnchanged) {
    const std::string text = AllPrintable();
    for (const Case& c : kCases) {
        const AirOptions o = OptionsOf(c);
        const auto got = test::Receive(test::Transmit(text, o), o).text;
        EXPECT_EQ(test::WithoutLeadIn(got, text), text) << c.name;
    }
}

TEST(Loopback, QpskWithOneEndInvertedIsCorrupted) {
    AirOptions tx;
    tx.mode = ModemMode::Qpsk31;
    AirOptions rx = tx;
    // Only the receiver is inverted, which exchanges the two quarter-turn directions of QPSK.
    rx.inverted = true;
    const auto got = test::Receive(test::Transmit(kQso, tx), rx).text;
    EXPECT_GT(test::CharacterErrors(kQso, got), kQso.size() / 2);
}

TEST(Loopback, CopiesThroughNoise) {
    // SNR in 3 kHz. BPSK63 sends twice the bits in the same noise, so it has
    // 3 dB less energy per bit: it needs about -6 dB for 1 %.
    const struct {
        Case c;
        double snrDb;
    } cases[] = {{kCases[0], -8.0}, {kCases[2], -8.0}, {kCases[1], -6.0}};
    for (const auto& [c, snrDb] : cases) {
        AirOptions o = OptionsOf(c);
        const auto clean = test::Transmit(kQso, o);
        std::size_t errors = 0;
        std::size_t sent = 0;
        for (unsigned seed = 1; seed <= 3; ++seed) {
            auto samples = clean;
            for (auto& s : samples) {
                s = static_cast<std::int16_t>(s / 8);  // room for the noise peaks
            }
            // AddNoise measures the samples as already divided by 8, so the scaling leaves the SNR
            // as given.
            test::AddNoise(samples, o.sampleRate, snrDb, seed);
            errors += test::CharacterErrors(kQso, test::Receive(samples, o).text);
            sent += kQso.size();
        }
        // Errors are pooled over three runs of 256 characters: 7 of 768 pass at 0.91 %, 8 would be
        // 1.04 % and fail.
        EXPECT_LT(static_cast<double>(errors) / static_cast<double>(sent), 0.01)
            << c.name << ": " << errors << " errors in " << sent;
    }
}

TEST(Loopback, BpskReceiverFiveHertzOff) {
    for (const Case& c : {kCases[0], kCases[1]}) {
        for (const double off : {-5.0, 5.0}) {
            AirOptions tx = OptionsOf(c);
            AirOptions rx = tx;
            rx.frequency += off;
            // Receive calls RunAfc only when this is set, and the offset has to be taken out while
            // the signal is running.
            rx.afc = true;
            const auto got = test::Receive(test::Transmit(kQso, tx), rx).text;
            EXPECT_EQ(test::WithoutLeadIn(got, kQso), kQso) << c.name << " " << off;
        }
    }
}

TEST(Loopback, HundredPpmClockDifference) {
    for (const Case& c : {kCases[0], kCases[1], kCases[2]}) {
        const AirOptions o = OptionsOf(c);
        const auto sent = test::Transmit(kQso, o);
        for (const double ppm : {-100.0, 100.0}) {
            // The clock error is put in by resampling after transmission, so one transmission
            // serves both signs and the engine keeps its nominal rate.
            const auto got = test::Receive(test::ShiftClock(sent, ppm), o).text;
            EXPECT_EQ(test::WithoutLeadIn(got, kQso), kQso) << c.name << " " << ppm;
        }
    }
}

TEST(Loopback, IdleDecodesNothingWithFullQuality) {
    AirOptions o;
    o.idleBuffers = 60;  // about 5.6 s of reversals before the text
    const auto samples = test::Transmit("", o);
    // Stop inside the idle stretch.
    const std::vector<std::int16_t> idle(samples.begin(), samples.begin() + 50 * 1024);
    // Trailing silence would be the last thing measured and would hide the quality and run of the
    // idle signal.
    o.silenceAfter = false;
    const auto got = test::Receive(idle, o);
    EXPECT_LE(got.text.size(), 1u);  // at most the lead-in's stray character
    EXPECT_EQ(got.quality, 31);
    EXPECT_GT(got.zeroRun, 100);
}

TEST(Loopback, PlainCarrierDecodesNothingWithZeroQuality) {
    // The transmitter is driven by hand here because Transmit has no tune option and runs until a
    // transmission ends. The 40 buffers taken are about 3.7 s of steady carrier.
    ModemEngine engine;
    engine.SelectMode(ModemMode::Bpsk31);
    Transmitter& tx = engine.GetTransmitter();
    tx.SetTune(true);
    std::array<std::int16_t, Transmitter::kBufferSamples> buffer{};
    std::vector<std::int16_t> carrier;
    tx.Start();
    for (int n = 0; n < 40; ++n) {
        ASSERT_EQ(tx.Refill(buffer), RefillResult::Queued);
        carrier.insert(carrier.end(), buffer.begin(), buffer.end());
    }
    AirOptions o;
    o.silenceAfter = false;
    const auto got = test::Receive(carrier, o);
    EXPECT_EQ(got.text, "");
    EXPECT_EQ(got.quality, 0);
    // No reversals means no zero bits, the opposite of the idle test, where the run passes 100.
    EXPECT_EQ(got.zeroRun, 0);
}

TEST(Loopback, QpskIgnoresAQuarterTurnPhaseJump) {
    AirOptions o;
    o.mode = ModemMode::Qpsk31;
    // Sample 110250 falls in buffer 107 (counted from 0) at offset 682, so Transmit splits that
    // refill there. A text that ended before it would leave the test without a jump.
    o.phaseJumpAt = 11025 * 10;  // inside the text
    const auto got = test::Receive(test::Transmit(kQso, o), o).text;
    EXPECT_EQ(test::WithoutLeadIn(got, kQso), kQso);
}

}  // namespace
}  // namespace varkona
