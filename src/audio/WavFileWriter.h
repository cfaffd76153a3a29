#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

namespace varkona {

// Writes 16-bit mono PCM WAV files with the plain 44-byte header
// ("RIFF", "fmt " of 16 bytes, "data"), all integers little-endian.
// Samples can be written in pieces; Close() fills in the sizes.
class WavFileWriter {
public:
    WavFileWriter() = default;
    ~WavFileWriter();
    WavFileWriter(const WavFileWriter&) = delete;
    WavFileWriter& operator=(const WavFileWriter&) = delete;

    // Creates (or truncates) the file and writes the header. Returns 0 or an
    // errno value.
    int Open(const std::string& path, int sampleRate);

    // Appends samples. Returns 0 or an errno value; after a failure every
    // further call fails with the same value.
    int Write(std::span<const std::int16_t> samples);

    // Writes the final sizes and closes the file. Returns 0 or an errno value.
    int Close();

    bool IsOpen() const { return file_ != nullptr; }
    std::size_t SamplesWritten() const { return samples_; }

private:
    std::FILE* file_ = nullptr;
    std::size_t samples_ = 0;
    int sampleRate_ = 0;
    int error_ = 0;
};

// Writes n samples taken from a ring of n entries starting at start (the
// oldest sample), as a 16-bit mono PCM WAV file at sampleRate. Stops at the
// first failing file operation and closes the file. Returns 0 on success,
// otherwise an errno value.
int WriteWavFile(const std::int16_t* samples, int sampleRate, std::size_t n,
                 const std::string& fileName, std::size_t start);

}  // namespace varkona
