#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace varkona::cli {

// Reads a recording in any format libsndfile knows as mono 16-bit samples
// (channels are mixed), converting its rate to `convertTo` when it lies
// outside [minRate, maxRate].
class AudioReader {
public:
    AudioReader();
    ~AudioReader();
    AudioReader(const AudioReader&) = delete;
    AudioReader& operator=(const AudioReader&) = delete;

    // Opens `path` ("-" reads standard input). Returns false with a one-line
    // reason in `error`.
    bool Open(const std::string& path, int minRate, int maxRate, int convertTo, std::string& error);

    // Rate of the file, and of the samples Read() returns.
    int FileRate() const { return fileRate_; }
    int Rate() const { return rate_; }
    bool Converting() const { return fileRate_ != rate_; }

    // Reads up to out.size() samples; returns how many, 0 at the end.
    std::size_t Read(std::span<std::int16_t> out);

private:
    struct Impl;
    bool Refill();

    std::unique_ptr<Impl> impl_;
    int fileRate_ = 0;
    int rate_ = 0;
    int channels_ = 1;
    std::vector<std::int16_t> pending_;
    std::size_t pendingPos_ = 0;
    bool ended_ = false;
};

// Writes a 16-bit mono PCM WAV file.
class WavWriter {
public:
    WavWriter();
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // Creates `path`; "-" writes the file to standard output when it is closed.
    bool Open(const std::string& path, int rate, std::string& error);
    bool Write(std::span<const std::int16_t> samples, std::string& error);
    // Completes the header; false when the file could not be finished.
    bool Close(std::string& error);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace varkona::cli
