/*
 * Runs whole ModemEngine objects on generated audio: a single receive channel with AFC for the two
 * FSK modes, then dual mode with channel A on the signal and channel B 600 Hz higher. The dual
 * tests follow one order: build the engine from DualSettings, call TuneB, then FeedBoth, and only
 * then read text and quality per channel.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modem/LoopbackSupport.h"
#include "modem/ModemEngine.h"
#include "modem/PactorFrameBuilder.h"

namespace varkona {
namespace {

using test::AirOptions;

const std::string kWarmUp = "RYRYRYRYRYRY de ";
const std::string kText = "DL1ABC de W1AW: FSK through the engine, 599 599 k";

TEST(FskEngineTest, LoopsBackThroughTheEngineWithAfc) {
    for (const ModemMode mode : {ModemMode::Fsk31, ModemMode::Fsk63}) {
        AirOptions tx;
        tx.mode = mode;
        const auto samples = test::Transmit(kWarmUp + kText, tx);
        for (const double off : {0.0, -4.0, 4.0}) {
            AirOptions rx = tx;
            // Only the receiver's tuning moves; the warm-up ahead of kText gives AFC time to take
            // out the 4 Hz.
            rx.frequency += off;
            rx.afc = true;
            const auto got = test::Receive(samples, rx);
            EXPECT_EQ(test::CharacterErrors(kText, got.text), 0u)
                << "mode " << ModeNumber(mode) << " off " << off << ": " << got.text;
        }
    }
}

// Dual mode with channel A at 1000 Hz and channel B at 1600 Hz.
ModemSettings DualSettings(ModemMode mode) {
    ModemSettings settings;
    settings.mode = mode;
    settings.dual = true;
    settings.lastFrequency = 1000.0;
    return settings;
}

void TuneB(ModemEngine& engine) {
    engine.SetChannelFrequency(1, 1600.0f, TuneTarget::Receive);
}

void FeedBoth(ModemEngine& engine, const std::vector<std::int16_t>& samples) {
    // Whole 512-sample blocks only: up to 511 samples at the end are dropped.
    for (std::size_t at = 0; at + 512 <= samples.size(); at += 512) {
        engine.ProcessBlock(std::span(samples).subspan(at, 512), 3u);
    }
}

TEST(FskEngineTest, DualChannelsKeepTheirOwnQuality) {
    for (const ModemMode mode : {ModemMode::Fsk31, ModemMode::Fsk63}) {
        AirOptions tx;
        tx.mode = mode;
        auto samples = test::Transmit(kWarmUp + kText, tx);
        // Cut to three seconds so that quality is read while the signal is still running, not
        // after its end.
        samples.resize(11025 * 3);
        ModemEngine engine(DualSettings(mode));
        TuneB(engine);
        FeedBoth(engine, samples);
        EXPECT_GE(engine.SignalQuality(0), 25) << ModeNumber(mode);
        EXPECT_LE(engine.SignalQuality(1), 10) << ModeNumber(mode);
    }
}

TEST(FskEngineTest, PactorWritesToItsChannelOnly) {
    test::PactorSignal signal(11025, 1000.0, 100.0, 4);
    signal.AddFiller(40);
    signal.AddBytes(test::PactorFrameBuilder::TextFrame(1, "QRV 20M "));
    signal.AddFiller(40);
    ModemEngine engine(DualSettings(ModemMode::Pactor));
    TuneB(engine);
    FeedBoth(engine, signal.Samples());
    EXPECT_EQ(engine.Channel(0).decodedText, "QRV 20M ");
    // Channel B was fed the same samples, so an empty text shows the frame stayed with A.
    EXPECT_EQ(engine.Channel(1).decodedText, "");
    EXPECT_EQ(engine.SignalQuality(0), 32);  // the squelch stays open in PACTOR
}

}  // namespace
}  // namespace varkona
