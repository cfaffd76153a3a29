#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace varkona {

// Streaming sample-rate conversion of 16-bit mono audio (libsamplerate).
// Convert() keeps no limit on its input size and allocates nothing.
class RateConverter {
public:
    RateConverter() = default;
    ~RateConverter();
    RateConverter(const RateConverter&) = delete;
    RateConverter& operator=(const RateConverter&) = delete;

    // Prepares conversion from inRate to outRate. Returns false on failure.
    bool Open(int inRate, int outRate);
    void Close();
    bool IsOpen() const { return state_ != nullptr; }
    double Ratio() const { return ratio_; }

    // Converts count input samples and calls sink(const int16_t*, size_t)
    // with the output as it is produced.
    template <typename Sink>
    void Convert(const std::int16_t* in, std::size_t count, Sink&& sink) {
        while (count > 0) {
            const std::size_t n = std::min(count, kChunk);
            std::size_t produced = ConvertChunk(in, n);
            if (produced > 0) {
                sink(out16_.data(), produced);
            }
            in += n;
            count -= n;
        }
    }

private:
    static constexpr std::size_t kChunk = 256;
    // Enough room for kChunk samples at the largest ratio accepted (16x).
    static constexpr std::size_t kOutRoom = kChunk * 16 + 64;

    std::size_t ConvertChunk(const std::int16_t* in, std::size_t count);

    void* state_ = nullptr;  // SRC_STATE*
    double ratio_ = 1.0;
    std::array<float, kChunk> inF_{};
    std::array<float, kOutRoom> outF_{};
    std::array<std::int16_t, kOutRoom> out16_{};
};

}  // namespace varkona
