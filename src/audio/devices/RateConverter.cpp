/*
 * Resamples 16-bit mono audio as a continuous stream. Convert cuts the input into chunks;
 * ConvertChunk turns each into float, resamples it and leaves the result in out16_ for the sink.
 * The resampler keeps its history between chunks, so one object serves one stream at a time.
 */
#include "audio/devices/RateConverter.h"

#include <samplerate.h>

#include <algorithm>

namespace varkona {

RateConverter::~RateConverter() {
    Close();
}

bool RateConverter::Open(int inRate, int outRate) {
    Close();
    if (inRate <= 0 || outRate <= 0) {
        return false;
    }
    ratio_ = static_cast<double>(outRate) / inRate;
    // 8000 to 48000 Hz gives 6 and passes; 1000 to 48000 gives 48 and is refused. kOutRoom, 256 *
    // 16 + 64 = 4160 samples, relies on this limit.
    if (ratio_ > 16.0 || ratio_ < 1.0 / 16.0) {
        return false;
    }
    int error = 0;
    state_ = src_new(SRC_SINC_FASTEST, 1, &error);
    return state_ != nullptr;
}

void RateConverter::Close() {
    if (state_ != nullptr) {
        src_delete(static_cast<SRC_STATE*>(state_));
        state_ = nullptr;
    }
}

std::size_t RateConverter::ConvertChunk(const std::int16_t* in, std::size_t count) {
    if (state_ == nullptr) {
        return 0;
    }
    src_short_to_float_array(in, inF_.data(), static_cast<int>(count));
    std::size_t used = 0;
    std::size_t produced = 0;
    // The output room always holds a whole chunk's output, so one or two
    // passes consume all input.
    while (used < count && produced < kOutRoom) {
        SRC_DATA data{};
        data.data_in = inF_.data() + used;
        data.input_frames = static_cast<long>(count - used);
        data.data_out = outF_.data() + produced;
        data.output_frames = static_cast<long>(kOutRoom - produced);
        data.src_ratio = ratio_;
        // More input follows, so the filter holds back its tail and a chunk may yield little or no
        // output at first.
        data.end_of_input = 0;
        if (src_process(static_cast<SRC_STATE*>(state_), &data) != 0) {
            break;
        }
        used += static_cast<std::size_t>(data.input_frames_used);
        produced += static_cast<std::size_t>(data.output_frames_gen);
        // No progress on either side would otherwise repeat forever.
        if (data.input_frames_used == 0 && data.output_frames_gen == 0) {
            break;
        }
    }
    src_float_to_short_array(outF_.data(), out16_.data(), static_cast<int>(produced));
    return produced;
}

}  // namespace varkona
