#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "base/ModemMode.h"
#include "modem/codec/SymbolEncoder.h"
#include "modem/transmit/Modulator.h"
#include "modem/transmit/TransmitTextSource.h"
#include "modem/transmit/TransmitterListener.h"

namespace varkona {

// What the caller does with a buffer after Refill().
enum class RefillResult {
    Queued,     // the buffer was filled: play it and hand it back when played
    NotQueued,  // nothing was filled (the mode cannot transmit): do not play it
    Finished,   // the final buffer came back: the transmission is over, go to receive
};

// The transmit state machine. Per symbol it decides what to send: a rising
// carrier (lead-in, 4 symbols), the encoder's idle pattern (preamble, 36
// symbols), the text with idle between characters, and after the end code
// 10 idle symbols, 36 symbols of carrier and a ramp to silence; or, after the
// CW request, the carrier followed by the CW identification in Morse. Then it
// sends silence and marks the buffer being filled as the final one; the
// transmission ends when that buffer comes back to Refill().
class Transmitter {
public:
    static constexpr std::uint8_t kEndCode = 0xAE;       // end of transmission
    static constexpr std::uint8_t kEndClearCode = 0xA9;  // end and clear the buffer
    static constexpr std::uint8_t kCwIdCode = 0xB0;      // send the CW identification
    static constexpr std::size_t kBufferSamples = 1024;

    // Counter values: the postamble starts at kPostamble, an immediate end
    // jumps to kEnded; both lie far above any count reached by the text.
    static constexpr std::uint32_t kPostamble = 0xFF000000u;
    static constexpr std::uint32_t kEnded = 0xFFF00000u;

    explicit Transmitter(Modulator& modulator);

    void SetTextSource(TransmitTextSource* source) { source_ = source; }
    TransmitTextSource* TextSource() const { return source_; }
    void SetListener(TransmitterListener* listener) { listener_ = listener; }

    // The encoder of the current mode (never null while transmitting a mode
    // that has one), and the mode (BPSK31, QPSK31, FSK31, FSK31B, FSK63 and
    // BPSK63 transmit).
    void SetEncoder(SymbolEncoder* encoder) { encoder_ = encoder; }
    SymbolEncoder* Encoder() const { return encoder_; }
    void SetMode(ModemMode mode) { mode_ = mode; }
    ModemMode Mode() const { return mode_; }

    // CW identification: `useCwId` enables the 0xB0 request (otherwise it is
    // sent as character 0); `cwId` is the text sent; `fastCwId` 0 gives
    // one-symbol dots, 1 two-symbol dots.
    void SetCwId(bool useCwId, std::string cwId, int fastCwId);
    // While the IMD measurement runs the CW announcement is not shown.
    void SetImdActive(bool active) { imdActive_ = active; }
    // While set, the lead-in never ends: a steady carrier.
    void SetTune(bool tune) { tune_ = tune; }
    bool Tune() const { return tune_; }

    // Starts a transmission with the next Refill().
    void Start();

    // Fills `buffer` (normally 1024 samples) with the next samples, or ends
    // the transmission when `buffer` is the one marked final.
    RefillResult Refill(std::span<std::int16_t> buffer);

    // True when a final buffer has been marked and is still playing.
    bool FinalBufferMarked() const { return finalBuffer_ != nullptr; }
    // The sequence counter (0 before start; kPostamble and above at the end).
    std::uint32_t Counter() const { return counter_; }

    Modulator& GetModulator() { return modulator_; }

private:
    std::uint8_t Fetch(bool& available);
    std::uint8_t ApplySpecialRule(std::uint8_t c);
    void StartCheck();
    void SymbolStep(const std::int16_t* buffer);
    void StateAdvance(const std::int16_t* buffer);
    void CwElementStep();
    void TextStep();

    Modulator& modulator_;
    TransmitTextSource* source_ = nullptr;
    TransmitterListener* listener_ = nullptr;
    SymbolEncoder* encoder_ = nullptr;
    ModemMode mode_ = ModemMode::Bpsk31;

    std::uint32_t counter_ = 0;
    bool symbolDue_ = false;
    bool ready_ = false;
    bool pending_ = false;
    bool ending_ = false;
    std::uint8_t current_ = 0;
    std::uint8_t previous_ = 0;
    int nextSymbol_ = Modulator::kOff;
    std::uint32_t morsePattern_ = 0;
    int elementCountdown_ = 0;
    std::string cwText_;
    std::size_t cwPos_ = 0;
    int fskPhase_ = 0;
    bool clearRequest_ = false;
    // Final-buffer marker: null (none), the start request, or the buffer.
    const std::int16_t* finalBuffer_ = nullptr;
    bool startRequested_ = false;

    bool useCwId_ = false;
    std::string cwId_;
    int fastCwId_ = 0;
    bool imdActive_ = false;
    bool tune_ = false;
};

}  // namespace varkona
