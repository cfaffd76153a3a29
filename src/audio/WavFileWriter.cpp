/*
 * Writes a header with zero sizes, then the samples through a small byte buffer, and on closing
 * goes back to rewrite the header with the real count. The first failure stays in error_: later
 * writes are refused, and Close leaves the header alone but still closes the file. WriteWavFile
 * runs the whole sequence for a ring of samples.
 */
#include "audio/WavFileWriter.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace varkona {

namespace {

// Storing byte by byte gives little-endian output whatever the byte order of the machine.
void Put16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v & 0xFF);
    p[1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
}

void Put32(std::uint8_t* p, std::uint32_t v) {
    Put16(p, v & 0xFFFF);
    Put16(p + 2, v >> 16);
}

std::array<std::uint8_t, 44> Header(int sampleRate, std::size_t samples) {
    std::array<std::uint8_t, 44> h{};
    // For 1000 samples the data size is 2000 and the RIFF size 2036, which leaves out the first 8
    // bytes of the 2044-byte file.
    const auto dataBytes = static_cast<std::uint32_t>(2 * samples);
    const auto rate = static_cast<std::uint32_t>(sampleRate);
    std::memcpy(h.data(), "RIFF", 4);
    Put32(h.data() + 4, 36 + dataBytes);
    std::memcpy(h.data() + 8, "WAVE", 4);
    std::memcpy(h.data() + 12, "fmt ", 4);
    Put32(h.data() + 16, 16);
    Put16(h.data() + 20, 1);  // PCM
    Put16(h.data() + 22, 1);  // mono
    Put32(h.data() + 24, rate);
    Put32(h.data() + 28, 2 * rate);
    Put16(h.data() + 32, 2);
    Put16(h.data() + 34, 16);
    std::memcpy(h.data() + 36, "data", 4);
    Put32(h.data() + 40, dataBytes);
    return h;
}

// The callers set errno to 0 first, so a stale code is not picked up; the fallback keeps a failure
// that sets no errno from being returned as 0, success.
int ErrnoOr(int fallback) {
    return errno != 0 ? errno : fallback;
}

}  // namespace

WavFileWriter::~WavFileWriter() {
    Close();
}

int WavFileWriter::Open(const std::string& path, int sampleRate) {
    Close();
    errno = 0;
    file_ = std::fopen(path.c_str(), "wb");
    samples_ = 0;
    sampleRate_ = sampleRate;
    error_ = 0;
    if (file_ == nullptr) {
        return ErrnoOr(EIO);
    }
    const auto h = Header(sampleRate, 0);
    if (std::fwrite(h.data(), 1, h.size(), file_) != h.size()) {
        error_ = ErrnoOr(EIO);
    }
    return error_;
}

int WavFileWriter::Write(std::span<const std::int16_t> samples) {
    if (file_ == nullptr) {
        return error_ != 0 ? error_ : EBADF;
    }
    if (error_ != 0) {
        return error_;
    }
    std::array<std::uint8_t, 4096> bytes;
    std::size_t done = 0;
    while (done < samples.size()) {
        // Up to 2048 samples go out at a time: 5000 become 2048, 2048 and 904.
        const std::size_t n = std::min(bytes.size() / 2, samples.size() - done);
        for (std::size_t i = 0; i < n; ++i) {
            Put16(bytes.data() + 2 * i, static_cast<std::uint16_t>(samples[done + i]));
        }
        errno = 0;
        if (std::fwrite(bytes.data(), 2, n, file_) != n) {
            error_ = ErrnoOr(EIO);
            return error_;
        }
        done += n;
        samples_ += n;
    }
    return 0;
}

int WavFileWriter::Close() {
    if (file_ == nullptr) {
        return error_;
    }
    errno = 0;
    if (error_ == 0) {
        // A file too long for the 32-bit sizes keeps the largest sizes that fit.
        const std::size_t fit = std::min<std::size_t>(samples_, (0xFFFFFFFFu - 36u) / 2u);
        const auto h = Header(sampleRate_, fit);
        if (std::fseek(file_, 0, SEEK_SET) != 0 || std::fwrite(h.data(), 1, 44, file_) != 44) {
            error_ = ErrnoOr(EIO);
        }
    }
    // Closing flushes what stdio still buffers, so a full disk may show only here.
    if (std::fclose(file_) != 0 && error_ == 0) {
        error_ = ErrnoOr(EIO);
    }
    // The stream is gone even when fclose fails; with null here, a second Close just returns the
    // stored result.
    file_ = nullptr;
    return error_;
}

int WriteWavFile(const std::int16_t* samples, int sampleRate, std::size_t n,
                 const std::string& fileName, std::size_t start) {
    WavFileWriter writer;
    int rc = writer.Open(fileName, sampleRate);
    if (rc == 0 && n > 0) {
        // With n = 10 and start = 8, entries 8 and 9 are written first, then 0 to 7. When n is 0
        // this is skipped, which also avoids a modulo by zero, and the file holds just the header.
        start %= n;
        rc = writer.Write({samples + start, n - start});
        if (rc == 0) {
            rc = writer.Write({samples, start});
        }
    }
    const int closeRc = writer.Close();
    return rc != 0 ? rc : closeRc;
}

}  // namespace varkona
