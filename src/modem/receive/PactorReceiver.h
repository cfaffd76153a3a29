#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "modem/codec/PactorHuffman.h"
#include "modem/dsp/BoxcarPair.h"
#include "modem/dsp/DesignedFir.h"
#include "modem/receive/Demodulator.h"

namespace varkona {

// Listen-only PACTOR-I monitor. Two-tone FSK (200 Hz shift, centred on the tuned frequency) is
// mixed to baseband and decimated to 1400 samples per second; two discriminator tracks, one for
// 100 and one for 200 baud, turn it into bits at the same time. Each track shifts its bits into a
// register one frame long (12 or 24 bytes) and a frame is taken when the register starts with a
// header byte and its CRC checks. Repeats are shown once, a gap in the packet counter shows
// "___\r\n", compressed frames are expanded, inverted frames are read from their complement, and
// a station's call is shown from its second call frame on. Text is appended to a string (the
// channel's decoded text); symbol outputs are not used.
class PactorReceiver : public Demodulator {
public:
    static constexpr int kRateBase = 1400;
    static constexpr int kMaxBoxcar = 80;
    static constexpr double kBaud = 100.0;

    explicit PactorReceiver(int sampleRate = 11025, int channel = 0);

    // Where the text goes (may be null: decoded text is dropped).
    void SetTextOutput(std::string* text) { text_ = text; }

    void ProcessSamples(const std::int16_t* samples, std::size_t count) override;
    // Audio frequency in Hz of the centre between the two tones.
    void SetFrequency(double hz) override;
    // Recomputes the boxcar length and the increments and designs the filters again, which
    // clears them.
    void SetSampleRate(int hz) override;
    // Both baud rates are always decoded; there is nothing to set.
    void SetBaud(double baud) override { (void)baud; }
    // Clears the running sums and the designed filters.
    void ResetFilters() override;

    double Frequency() const { return frequency_; }
    int SampleRate() const { return sampleRate_; }
    int BoxcarLength() const { return boxcarLength_; }
    std::uint16_t CarrierIncrement() const { return carrierIncrement_; }
    std::uint16_t DecimationIncrement() const { return decimationIncrement_; }
    std::uint16_t BitIncrement() const { return bitIncrement_; }
    int LastCounter() const { return lastCounter_; }
    const std::string& LastCall() const { return lastCall_; }
    int Channel() const { return channel_; }

private:
    // One discriminator: phase change per decimated sample, summed over about one bit, sliced
    // between self-adjusting levels, with a bit clock that is re-timed on every transition.
    struct Track {
        int length;         // ring length L (samples per bit)
        std::int32_t k;     // level relaxation constant
        std::int32_t step;  // clock step per decimated sample
        std::int32_t previousAngle = 0;
        std::array<std::int32_t, 12> ring{};
        int index = 0;
        std::int32_t sum = 0;
        std::int32_t upper = 600;
        std::int32_t lower = -600;
        std::int32_t clock = 0;
        bool lastTone = false;
    };

    void RunTrack(Track& track, std::int32_t i, std::int32_t q, bool fast);
    void Bit100(int bit);
    void Bit200(int bit);
    void CheckCall();
    // Checks and shows one frame of n bytes; false when its CRC fails.
    template <std::size_t N>
    bool DecodeFrame(const std::array<std::uint8_t, N>& frame);
    void Append(const char* text);

    // Front end.
    std::uint16_t carrierPhase_ = 0;
    std::uint16_t carrierIncrement_ = 0;
    std::uint16_t decimationPhase_ = 0;
    std::uint16_t decimationIncrement_ = 0;
    std::uint16_t bitIncrement_ = 4681;
    int boxcarLength_ = 1;
    int boxcarIndex_ = 0;
    BoxcarPair<kMaxBoxcar> iPath_;
    BoxcarPair<kMaxBoxcar> qPath_;
    double frequency_ = 700.0;
    int sampleRate_ = 0;
    const std::int32_t* sine_;

    DesignedFir i100_;
    DesignedFir q100_;
    DesignedFir i200_;
    DesignedFir q200_;
    Track track100_;
    Track track200_;

    std::array<std::uint8_t, 12> register100_{};
    std::array<std::uint8_t, 24> register200_{};
    int lastCounter_ = 0;
    std::uint16_t lastCrc_ = 0;
    PactorHuffman huffman_;
    std::string lastCall_ = "%&^*";
    std::string* text_ = nullptr;
    int channel_;
};

}  // namespace varkona
