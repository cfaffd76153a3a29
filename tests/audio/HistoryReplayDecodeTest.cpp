// A retune with replay decodes the recorded history again at the new
// frequency, then carries on with the live stream.
#include <gtest/gtest.h>

#include <vector>

#include "audio/ModemHost.h"
#include "audio/SoundEngine.h"
#include "audio/SoundHistory.h"
#include "support/FakeSoundDevice.h"

namespace varkona {
namespace {

// Renders the text as BPSK31 audio by running a transmitting modem with no sound device. Refill()
// is called until it no longer reports Queued; the buffer of that last call is not kept. The text
// source is a local that the modem only points to, so it has to outlive the loop.
std::vector<std::int16_t> Transmission(double hz, const std::string& text) {
    ModemEngine tx(testing::Bpsk31At(hz));
    tx.SelectMode(ModemMode::Bpsk31);
    testing::FixedText source(text);
    tx.SetTransmitText(&source);
    std::vector<std::int16_t> audio;
    std::array<std::int16_t, 1024> buffer{};
    tx.GetTransmitter().Start();
    while (tx.GetTransmitter().Refill(buffer) == RefillResult::Queued) {
        audio.insert(audio.end(), buffer.begin(), buffer.end());
    }
    return audio;
}

TEST(HistoryReplay, RedecodesTheRecordedTextAtTheNewFrequencyThenGoesLive) {
    test::FakeSoundDevice device;
    testing::ModemHost host(testing::Bpsk31At(1500.0), testing::Bpsk31At(700.0), "");
    SoundHistory history;
    history.Create(20, 11025);
    host.rx.SetSoundHistory(&history);
    SoundEngine engine(device, host, &history, 11025);
    engine.Start();

    // Feeds audio as the sound card would, in blocks of 512, and lets the engine work off each
    // block before the next arrives. A remainder shorter than 512 samples is dropped.
    auto play = [&](const std::vector<std::int16_t>& audio) {
        for (std::size_t i = 0; i + 512 <= audio.size(); i += 512) {
            device.Capture(
                {audio.begin() + static_cast<long>(i), audio.begin() + static_cast<long>(i + 512)});
            while (engine.ServiceDevice()) {
            }
        }
    };
    play(Transmission(1500.0, "CQ CQ DE VK7TST"));
    EXPECT_EQ(host.received.text.find("VK7TST"), std::string::npos);  // tuned elsewhere

    // Clears whatever was printed while tuned elsewhere, so the text found below can only come
    // from after the retune.
    host.received.text.clear();
    // The last argument asks for the replay. The call only marks it as pending; the decoding
    // happens when the engine next handles audio.
    host.rx.SetChannelFrequency(0, 1500.0f, TuneTarget::Both, true);
    ASSERT_TRUE(history.ReplayPending(0));
    // Four blocks of silence are enough to set off the replay and add no text of their own.
    play(std::vector<std::int16_t>(2048, 0));
    EXPECT_FALSE(history.ReplayPending(0));
    const auto marker = host.received.text.find("\r\n...");
    const auto replayed = host.received.text.find("CQ CQ DE VK7TST");
    ASSERT_NE(marker, std::string::npos) << host.received.text;
    ASSERT_NE(replayed, std::string::npos) << host.received.text;
    EXPECT_LT(marker, replayed);

    play(Transmission(1500.0, "LIVE AGAIN"));
    // The search starts at the replayed text, so the live words must come after it in the output.
    EXPECT_NE(host.received.text.find("LIVE AGAIN", replayed), std::string::npos)
        << host.received.text;
}

}  // namespace
}  // namespace varkona
