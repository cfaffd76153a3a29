// band_recording OUT.wav [SIGNALS] [SECONDS]: writes a synthesized busy band (16-bit mono,
// 11025 samples per second).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "BusyBand.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: band_recording OUT.wav [SIGNALS] [SECONDS]\n");
        return 2;
    }
    // Text that is not a number reads as 0, which the check below accepts as a signal count but
    // refuses as a duration.
    const int count = argc > 2 ? std::atoi(argv[2]) : 20;
    const double seconds = argc > 3 ? std::atof(argv[3]) : 60.0;
    if (count < 0 || count > 22 || seconds <= 0.0 || seconds > 3600.0) {
        std::fprintf(stderr, "band_recording: 0 to 22 signals, up to 3600 seconds\n");
        return 2;
    }
    const auto audio = varkona::bench::BusyBand(count, seconds, 1);
    std::FILE* f = std::fopen(argv[1], "wb");
    if (f == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    // Writes the low byte first by shifting, so the file comes out little-endian, as WAV requires,
    // whatever the host's byte order.
    const auto put32 = [f](unsigned v) {
        const unsigned char b[4] = {
            static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
            static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
        std::fwrite(b, 1, 4, f);
    };
    const auto put16 = [f](unsigned v) {
        const unsigned char b[2] = {static_cast<unsigned char>(v),
                                    static_cast<unsigned char>(v >> 8)};
        std::fwrite(b, 1, 2, f);
    };
    const auto bytes = static_cast<unsigned>(audio.size() * 2);
    std::fwrite("RIFF", 1, 4, f);
    // The RIFF size counts what follows it: 4 bytes of "WAVE", 24 of format chunk and 8 of data
    // header make 36, plus the samples. 661500 samples would give 1323000 data bytes and a size of
    // 1323036.
    put32(36 + bytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    // The format chunk's 16 bytes: PCM, one channel, sample rate, bytes per second, bytes per
    // frame and bits per sample. A different sample format must change the last four together.
    put32(16);
    put16(1);
    put16(1);
    put32(11025);
    put32(11025 * 2);
    put16(2);
    put16(16);
    std::fwrite("data", 1, 4, f);
    put32(bytes);
    for (const std::int16_t v : audio) {
        put16(static_cast<unsigned>(static_cast<std::uint16_t>(v)));
    }
    // Closing writes out what is still buffered, so a full disk may only show up here.
    if (std::fclose(f) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
