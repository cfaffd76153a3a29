#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "modem/ModemSettings.h"
#include "support/CharacterErrors.h"

namespace varkona::test {

// How a loopback transmission is made.
struct AirOptions {
    ModemMode mode = ModemMode::Bpsk31;
    double frequency = 1000.0;
    bool inverted = false;
    int sampleRate = 11025;
    // Turns the carrier phase by a quarter turn at this sample (-1: never).
    long phaseJumpAt = -1;
    // Buffers of idle before the text is handed over.
    int idleBuffers = 0;
    // The receiver runs the AFC step every 300 ms, as the main timer does.
    bool afc = false;
    // The receiver hears half a second of silence after the signal.
    bool silenceAfter = true;
    // The receiver that decodes the PSK modes.
    PskReceiverKind receiver = PskReceiverKind::Standard;
};

// The audio of one complete transmission of `text` (the end code is added),
// made by the modem engine's transmitter in 1024-sample refills.
std::vector<std::int16_t> Transmit(const std::string& text, const AirOptions& options);

// Decodes `samples` with channel A of a modem engine and returns its text.
// The receiver runs on half a second of silence before and after.
struct ReceiveResult {
    std::string text;
    int quality = 0;
    int zeroRun = 0;
};
ReceiveResult Receive(const std::vector<std::int16_t>& samples, const AirOptions& options);

// Adds seeded white Gaussian noise for `snrDb` in a 3 kHz bandwidth, measured
// against the mean power of the non-silent part of `samples`.
void AddNoise(std::vector<std::int16_t>& samples, int sampleRate, double snrDb, unsigned seed);

// Resamples by linear interpolation, as if the receiver's clock ran `ppm`
// parts per million fast.
std::vector<std::int16_t> ShiftClock(const std::vector<std::int16_t>& samples, double ppm);

// `got` without the one stray character the lead-in carrier may decode to
// when the receiver saw silence before it (when the rest is `sent`).
std::string WithoutLeadIn(const std::string& got, const std::string& sent);

}  // namespace varkona::test
