// The receivers of every mode fed arbitrary audio: the first bytes choose the
// mode, the channel frequencies and the options, the rest is 16-bit samples.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "modem/ModemEngine.h"

// The bytes after the header are cut into blocks and fed to one engine, so receiver state carries
// over from block to block within an input but not between inputs.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace varkona;
    // The header takes eight bytes: mode, option bits, rate, two for the first frequency,
    // threshold, two for the second. With exactly eight the engine is still built, but no block is
    // processed.
    if (size < 8) {
        return 0;
    }
    static constexpr ModemMode kModes[] = {ModemMode::Bpsk31, ModemMode::Qpsk31,
                                     ModemMode::Fsk31,  ModemMode::Fsk63,
                                     ModemMode::Pactor, ModemMode::Bpsk63};
    ModemSettings s;
    s.mode = kModes[data[0] % 6];
    s.inverted = (data[1] & 1) != 0;
    s.dual = (data[1] & 2) != 0;
    s.afc = (data[1] & 4) != 0;
    s.squelch = (data[1] & 8) != 0;
    s.net = (data[1] & 16) != 0;
    s.pskReceiver = (data[1] & 32) != 0 ? PskReceiverKind::Weak : PskReceiverKind::Standard;
    // Gives 7000 to 12000 in steps of 1000: a byte of 10 has remainder 4 and so gives 11000.
    s.sampleRate = 7000 + (data[2] % 6) * 1000;  // the sound card's range
    // Low byte first, in tenths: 0x10 then 0x27 is 10000 and so 1000.0; the largest value is
    // 6553.5.
    s.lastFrequency = static_cast<double>(data[3] | (data[4] << 8)) * 0.1;
    s.squelchThreshold = static_cast<std::int8_t>(data[5]);
    const std::uint16_t freqB = static_cast<std::uint16_t>(data[6] | (data[7] << 8));
    ModemEngine engine(s);
    engine.SelectMode(s.mode);
    engine.SetChannelFrequency(1, static_cast<float>(freqB) * 0.1f, TuneTarget::Receive);
    // An odd last byte is dropped: 13 bytes leave 5 after the header, which make 2 samples.
    const std::size_t samples = (size - 8) / 2;
    std::vector<std::int16_t> block;
    for (std::size_t at = 0; at < samples;) {
        const std::size_t n = std::min<std::size_t>(512, samples - at);
        block.resize(n);
        // Copied rather than cast, because the input pointer need not be aligned for 16-bit reads.
        std::memcpy(block.data(), data + 8 + at * 2, n * 2);
        engine.ProcessBlock(block, 3);
        engine.TransferDecodedText(TransferEvent::CaptureBlock);
        engine.RunAfc();
        engine.UpdateSquelch();
        at += n;
    }
    return 0;
}
