#pragma once

#include <optional>
#include <string>

#include "audio/SoundEngineHost.h"
#include "modem/ModemEngine.h"

namespace varkona::testing {

// Transmit text with the end code appended.
class FixedText : public TransmitTextSource {
public:
    explicit FixedText(std::string text) : text_(std::move(text)) {
        text_.push_back(static_cast<char>(Transmitter::kEndCode));
    }
    std::optional<std::uint8_t> NextCharacter() override {
        if (pos_ >= text_.size()) {
            return std::nullopt;
        }
        return static_cast<std::uint8_t>(text_[pos_++]);
    }
    void Clear() override { pos_ = text_.size(); }

private:
    std::string text_;
    std::size_t pos_ = 0;
};

// The first receive view's text.
struct TextCollector : ReceiveTextTarget {
    std::string text;
    bool ViewHasFocus(int) const override { return false; }
    void AppendToView(int view, std::uint8_t code) override {
        if (view == 0) {
            text.push_back(static_cast<char>(code));
        }
    }
    void WriteReceiveLog(std::uint8_t) override {}
};

inline ModemSettings Bpsk31At(double hz, int rate = 11025) {
    ModemSettings s;
    s.mode = ModemMode::Bpsk31;
    s.lastFrequency = hz;
    s.sampleRate = rate;
    s.afc = false;
    return s;
}

// A main frame reduced to what the sound engine drives: one modem engine
// that transmits and a second one that decodes what is captured, so the
// receive text holds only what came back through the device.
struct ModemHost : SoundEngineHost {
    ModemEngine tx;
    ModemEngine rx;
    FixedText source;
    TextCollector received;
    bool keepCapturing = false;

    ModemHost(const ModemSettings& txSettings, const ModemSettings& rxSettings, std::string text)
        : tx(txSettings), rx(rxSettings), source(std::move(text)) {
        tx.SelectMode(txSettings.mode);
        tx.SetTransmitText(&source);
        rx.SelectMode(rxSettings.mode);
        rx.SetReceiveText(&received);
    }

    void ProcessBlock(std::span<const std::int16_t> s, unsigned mask) override {
        rx.ProcessBlock(s, mask);
    }
    void TransferDecodedText(TransferEvent e) override {
        rx.TransferDecodedText(e);
        tx.Channel(0).decodedText.clear();  // the sent-text echo
    }
    void PrepareTransmission() override { tx.GetTransmitter().Start(); }
    void ResetFinalBufferMarker() override { tx.GetTransmitter().Start(); }
    bool RefillPlayback(int, std::span<std::int16_t> buffer) override {
        return tx.GetTransmitter().Refill(buffer) == RefillResult::Queued;
    }
    bool ImdMeasuring() const override { return keepCapturing; }
    void Wait(std::chrono::milliseconds) override {}
};

}  // namespace varkona::testing
