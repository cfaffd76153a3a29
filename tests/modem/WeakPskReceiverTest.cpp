#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "LoopbackSupport.h"
#include "RecordingOutputs.h"
#include "modem/ModemEngine.h"
#include "modem/codec/VaricodeTable.h"
#include "modem/receive/WeakPskReceiver.h"
#include "support/PskTestSignal.h"

namespace varkona {
namespace {

struct PskMode {
    const char* name;
    ModemMode mode;
    bool qpsk;
    double baud;
};
constexpr PskMode kModes[] = {
    {"BPSK31", ModemMode::Bpsk31, false, 31.25},
    {"QPSK31", ModemMode::Qpsk31, true, 31.25},
    {"BPSK63", ModemMode::Bpsk63, false, 62.5},
};

// The receiver the engine uses for the PSK modes unless told otherwise.
const PskReceiverKind kDefaultReceiver = ModemSettings{}.pskReceiver;

const std::string kText = "CQ CQ de TEST1 TEST1 pse k\r\nName is Pat, QTH near the river. 599 73!";

// Decodes a synthesized signal with a lone weak-signal receiver tuned to 1000 Hz, tracking as a
// receive channel runs it.
std::string DecodeWeak(const PskMode& m, const std::vector<std::int16_t>& samples,
                       bool inverted = false) {
    VaricodeTable::Build();
    test::RecordingCharacterOutput out;
    WeakPskReceiver rx(0, 11025, 1000.0, m.baud);
    rx.SetQpsk(m.qpsk);
    rx.SetInverted(inverted);
    rx.SetDecoderAidedTracking(true);
    rx.SetCharacterOutput(&out);
    for (std::size_t at = 0; at < samples.size(); at += 512) {
        rx.Process({samples.data() + at, std::min<std::size_t>(512, samples.size() - at)});
    }
    return out.text;
}

std::vector<int> Phases(const PskMode& m, const std::string& text, int idleBefore = 40) {
    return m.qpsk ? test::QpskPhases(text, false, idleBefore, 100)
                  : test::BpskPhases(text, idleBefore, 80);
}

// The receiver's sensitivity: each mode copies with under 1 % character errors 0.5 dB above
// the SNR where it was measured to cross 1 % on long transmissions (docs/psk-receiver.md), so a
// loss of more than 0.5 dB fails. QPSK31 is tried 1.5 dB above: on transmissions as short as
// these its first seconds, while the loops settle, weigh more.
TEST(WeakPskReceiver, CopiesDeepInTheNoise) {
    const struct {
        PskMode mode;
        double snrDb;
    } cases[] = {{kModes[0], -12.0}, {kModes[1], -11.0}, {kModes[2], -9.0}};
    const std::string texts[] = {
        "TEST2 de TEST1 good morning and thanks for the call. Rig runs 30 W into a dipole.\r\n",
        "the quick brown fox jumps over the lazy dog THE QUICK BROWN FOX 0123456789 ?/=+-.,:\r\n",
    };
    for (const auto& tc : cases) {
        std::size_t errors = 0;
        std::size_t sent = 0;
        for (unsigned seed = 1; seed <= 6; ++seed) {
            const std::string& text = texts[seed % 2];
            test::PskSignalOptions o;
            o.baud = tc.mode.baud;
            o.amplitude = 1000.0;
            o.snrDb = tc.snrDb;
            o.seed = seed * 101u;
            o.startPhase = 0.7 * seed;
            errors += test::CharacterErrors(
                text, DecodeWeak(tc.mode, SynthesizePsk(Phases(tc.mode, text), o)));
            sent += text.size();
        }
        EXPECT_LT(static_cast<double>(errors) / static_cast<double>(sent), 0.01)
            << tc.mode.name << " at " << tc.snrDb << " dB: " << errors << " of " << sent;
    }
}

// Impairments at -6 dB through the program's own transmitter and the modem engine with the
// default receiver (the weak-signal one): every case copies without a single error.
TEST(WeakPskReceiver, CopiesImpairedSignalsWithoutErrors) {
    enum class Case { Clean, FiveHzOff, TenHzOffWithAfc, ClockOffset, Drift };
    const struct {
        const char* name;
        Case what;
    } cases[] = {{"clean", Case::Clean},
                 {"5 Hz off, no AFC", Case::FiveHzOff},
                 {"10 Hz off with AFC", Case::TenHzOffWithAfc},
                 {"100 ppm sample clock", Case::ClockOffset},
                 {"drift 10 Hz/min", Case::Drift}};
    for (const PskMode& m : kModes) {
        for (const auto& tc : cases) {
            test::AirOptions tx;
            tx.mode = m.mode;
            test::AirOptions rx = tx;
            rx.receiver = kDefaultReceiver;
            std::vector<std::int16_t> samples;
            if (tc.what == Case::Drift) {
                test::PskSignalOptions o;
                o.baud = m.baud;
                o.amplitude = 2000.0;
                o.snrDb = -6.0;
                o.seed = 5;
                o.driftHzPerSecond = 10.0 / 60.0;
                samples = SynthesizePsk(Phases(m, kText + " " + kText), o);
            } else {
                if (tc.what == Case::FiveHzOff) {
                    tx.frequency = 1005.0;
                } else if (tc.what == Case::TenHzOffWithAfc) {
                    tx.frequency = 990.0;
                    rx.afc = true;
                }
                samples = test::Transmit(kText, tx);
                if (tc.what == Case::ClockOffset) {
                    samples = test::ShiftClock(samples, 100.0);
                }
                if (tc.what != Case::Clean) {
                    test::AddNoise(samples, 11025, -6.0, 7);
                }
            }
            const bool offset = tc.what == Case::FiveHzOff || tc.what == Case::TenHzOffWithAfc;
            std::string sent = tc.what == Case::Drift ? kText + " " + kText : kText;
            if (offset) {
                // Pulling in takes about a second and a half: from the second line on the
                // copy is perfect.
                sent = sent.substr(sent.find('\n') + 1);
            }
            const auto got = test::Receive(samples, rx);
            EXPECT_EQ(test::CharacterErrors(sent, got.text), 0u)
                << m.name << ", " << tc.name << ": got \"" << got.text << "\"";
            if (tc.what == Case::Clean) {
                EXPECT_EQ(test::WithoutLeadIn(got.text, kText), kText) << m.name;
            }
        }
    }
}

// Two signals of equal strength 100 Hz apart at -6 dB: each channel copies its own.
TEST(WeakPskReceiver, TwoSignalsHundredHertzApart) {
    const std::string textA = "TEST1 on channel A with the lower signal 12345";
    const std::string textB = "and TEST2 up on channel B, 100 Hz higher";
    for (const PskMode& m : kModes) {
        test::AirOptions tx;
        tx.mode = m.mode;
        auto a = test::Transmit(textA, tx);
        tx.frequency = 1100.0;
        auto b = test::Transmit(textB, tx);
        std::vector<std::int16_t> sum(std::max(a.size(), b.size()));
        for (std::size_t n = 0; n < sum.size(); ++n) {
            const int va = n < a.size() ? a[n] : 0;
            const int vb = n < b.size() ? b[n] : 0;
            sum[n] = static_cast<std::int16_t>((va + vb) / 2);
        }
        // Each signal carries half the power: -3 dB against the sum is -6 dB for each.
        test::AddNoise(sum, 11025, -3.0, 11);
        ModemSettings settings;
        settings.lastFrequency = 1000.0;
        settings.dual = true;
        ModemEngine engine(settings);
        engine.SelectMode(m.mode);
        engine.SetChannelFrequency(1, 1100.0f, TuneTarget::Receive);
        for (std::size_t at = 0; at < sum.size(); at += 512) {
            engine.ProcessBlock({sum.data() + at, std::min<std::size_t>(512, sum.size() - at)}, 3);
        }
        const std::vector<std::int16_t> silence(11025);
        engine.ProcessBlock(silence, 3);
        EXPECT_EQ(test::CharacterErrors(textA, engine.Channel(0).decodedText), 0u)
            << m.name << " A: " << engine.Channel(0).decodedText;
        EXPECT_EQ(test::CharacterErrors(textB, engine.Channel(1).decodedText), 0u)
            << m.name << " B: " << engine.Channel(1).decodedText;
    }
}

// A transmission without an idle preamble decodes from its first characters.
TEST(WeakPskReceiver, DecodesWithoutPreamble) {
    for (const PskMode& m : kModes) {
        test::PskSignalOptions o;
        o.baud = m.baud;
        o.snrDb = -6.0;
        o.seed = 3;
        const std::string got = DecodeWeak(m, SynthesizePsk(Phases(m, kText, 0), o));
        // The very first symbol has no phase to be compared with, so the first character may
        // come out wrong; the rest is copied from the second character on.
        EXPECT_LE(test::CharacterErrors(kText, got), 1u) << m.name << ": " << got;
        EXPECT_EQ(got.substr(1, 6), kText.substr(1, 6)) << m.name << ": " << got;
    }
}

// With the squelch on at its default threshold nothing from digital silence or from noise gets
// through: silence decodes to nothing at all (not even after a transmission), and noise of any
// level keeps the quality below the threshold.
TEST(WeakPskReceiver, NothingFromDigitalSilenceOrNoise) {
    VaricodeTable::Build();
    for (const PskMode& m : kModes) {
        ModemSettings settings;
        settings.squelch = true;
        settings.pskReceiver = PskReceiverKind::Weak;
        ModemEngine quiet(settings);
        ModemEngine noisy(settings);
        ModemEngine live(settings);
        // Feeds samples in blocks, running the squelch on the 300 ms timer; true if it opened.
        const auto feed = [](ModemEngine& engine, const std::vector<std::int16_t>& samples) {
            bool opened = false;
            for (std::size_t at = 0; at < samples.size(); at += 512) {
                const std::size_t n = std::min<std::size_t>(512, samples.size() - at);
                engine.ProcessBlock({samples.data() + at, n}, 1);
                if ((at / 512) % 6 == 5) {
                    engine.UpdateSquelch();
                    opened = opened || engine.Channel(0).squelchOpen;
                }
            }
            return opened;
        };
        const std::vector<std::int16_t> silence(11025 * 5);
        quiet.SelectMode(m.mode);
        EXPECT_FALSE(feed(quiet, silence)) << m.name;
        EXPECT_EQ(quiet.Channel(0).decodedText, "") << m.name;
        noisy.SelectMode(m.mode);
        for (const double rms : {3.0, 300.0, 8000.0}) {
            EXPECT_FALSE(feed(noisy, test::GaussianNoise(11025 * 20, rms, 17)))
                << m.name << " " << rms;
        }
        // A transmission opens the squelch; the silence after it closes it again and adds
        // nothing to the text.
        live.SelectMode(m.mode);
        test::AirOptions tx;
        tx.mode = m.mode;
        EXPECT_TRUE(feed(live, test::Transmit(kText, tx))) << m.name;
        feed(live, silence);
        EXPECT_EQ(test::WithoutLeadIn(live.Channel(0).decodedText, kText), kText) << m.name;
        EXPECT_EQ(live.SignalQuality(0), 0) << m.name;
        EXPECT_FALSE(live.Channel(0).squelchOpen) << m.name;
    }
}

// QPSK31 from an inverted-sideband transmitter copies only with the inverted map.
TEST(WeakPskReceiver, InvertedQpskNeedsTheInvertedMap) {
    test::AirOptions tx;
    tx.mode = ModemMode::Qpsk31;
    tx.inverted = true;
    auto samples = test::Transmit(kText, tx);
    test::AddNoise(samples, 11025, -6.0, 2);
    test::AirOptions rx = tx;
    rx.receiver = kDefaultReceiver;
    EXPECT_EQ(test::CharacterErrors(kText, test::Receive(samples, rx).text), 0u);
    rx.inverted = false;
    EXPECT_GT(test::CharacterErrors(kText, test::Receive(samples, rx).text), kText.size() / 2);
}

// The quality opens the default squelch (threshold 20: 11 or more) on a copyable signal and stays
// below it on noise alone; the AFC reads the frequency error in the fixed-point units.
TEST(WeakPskReceiver, QualityAndFrequencyError) {
    for (const PskMode& m : kModes) {
        test::PskSignalOptions o;
        o.baud = m.baud;
        o.snrDb = -6.0;
        o.frequency = 1003.0;
        o.seed = 9;
        const auto signal = SynthesizePsk(Phases(m, kText), o);
        VaricodeTable::Build();
        WeakPskReceiver rx(0, 11025, 1000.0, m.baud);
        rx.SetQpsk(m.qpsk);
        int highest = 0;
        for (std::size_t at = 0; at < signal.size(); at += 512) {
            rx.Process({signal.data() + at, std::min<std::size_t>(512, signal.size() - at)});
            highest = std::max(highest, rx.SignalQuality());
        }
        EXPECT_GE(highest, 15) << m.name;
        EXPECT_NEAR(rx.FrequencyError(), 3.0, 0.3) << m.name;
        EXPECT_NEAR(rx.PhaseOffsetEstimate(), -3.0 * WeakPskReceiver::kAfcUnitsPerHertz,
                    0.3 * WeakPskReceiver::kAfcUnitsPerHertz)
            << m.name;

        WeakPskReceiver quiet(0, 11025, 1000.0, m.baud);
        quiet.SetQpsk(m.qpsk);
        // Noise alone (a signal 40 dB below it).
        test::PskSignalOptions n;
        n.amplitude = 1.0;
        n.snrDb = -40.0;
        n.baud = m.baud;
        n.seed = 21;
        const auto hiss = SynthesizePsk(Phases(m, kText), n);
        int loudest = 0;
        for (std::size_t at = 0; at < hiss.size(); at += 512) {
            quiet.Process({hiss.data() + at, std::min<std::size_t>(512, hiss.size() - at)});
            loudest = std::max(loudest, quiet.SignalQuality());
        }
        EXPECT_LT(loudest, 11) << m.name;
    }
}

// The phase scope the window registers with the channel's fixed-point decoder gets the weak
// receiver's points: one per symbol, idle reversals near half a turn, magnitudes on the same
// scale as the fixed-point receiver's.
TEST(WeakPskReceiver, FeedsThePhaseScopeOfTheChannel) {
    test::AirOptions tx;
    const auto samples = test::Transmit("scope", tx);
    std::vector<std::int32_t> magnitudes;
    for (const PskReceiverKind kind : {PskReceiverKind::Standard, PskReceiverKind::Weak}) {
        ModemSettings settings;
        settings.pskReceiver = kind;
        ModemEngine engine(settings);
        engine.SelectMode(ModemMode::Bpsk31);
        test::RecordingScopeOutput scope;
        engine.Channel(0).Bpsk().SetScopeOutput(&scope);
        engine.ProcessBlock(samples, 1);
        // The filters' delay holds back the last few.
        const double symbols = static_cast<double>(samples.size()) * 31.25 / 11025.0;
        ASSERT_NEAR(static_cast<double>(scope.points.size()), symbols - 4.0, 4.0);
        // The idle after the carrier lead-in: reversals.
        const auto& p = scope.points[20];
        EXPECT_GT(std::abs(static_cast<double>(p.value)), 0.8 * 2147483648.0);
        magnitudes.push_back(p.magnitude);
    }
    EXPECT_NEAR(magnitudes[1], magnitudes[0], 100);
}

}  // namespace
}  // namespace varkona
