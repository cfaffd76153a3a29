/*
 * Moves 16-bit audio between files or standard streams and the caller's buffers, through
 * libsndfile. On the reading side, Read() copies out of `pending_`, and Refill() fills that again
 * from the next chunk: frames are mixed to mono and, when Open() chose another rate, passed
 * through libsamplerate. On the writing side, samples go straight to libsndfile and Close()
 * finishes the file, copying it to standard output when that was the target. Both classes need a
 * successful Open() before any samples are read or written.
 */
#include "cli/AudioFile.h"

#include <samplerate.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <iterator>

namespace varkona::cli {

namespace {

// Counted per channel: a stereo chunk holds 8192 samples. Refill() takes a read of fewer frames
// than this as the end of the audio.
constexpr std::size_t kChunkFrames = 4096;

}  // namespace

// Owns the library handles. The destructor releases whichever exist, so Open() can return early on
// any failure without cleaning up.
struct AudioReader::Impl {
    SNDFILE* file = nullptr;
    SRC_STATE* converter = nullptr;
    std::vector<short> frames;
    std::vector<float> in;
    std::vector<float> out;
    ~Impl() {
        if (converter != nullptr) {
            src_delete(converter);
        }
        if (file != nullptr) {
            sf_close(file);
        }
    }
};

AudioReader::AudioReader() : impl_(std::make_unique<Impl>()) {}
AudioReader::~AudioReader() = default;

bool AudioReader::Open(const std::string& path, int minRate, int maxRate, int convertTo,
                       std::string& error) {
    SF_INFO info{};
    if (path == "-") {
        // Read as a stream: a pipe from a recorder never ends, so nothing may
        // wait for the end or hold what has been read.
        impl_->file = sf_open_fd(STDIN_FILENO, SFM_READ, &info, SF_FALSE);
    } else {
        struct stat st {};
        if (stat(path.c_str(), &st) != 0) {
            error = "cannot open '" + path + "': " + std::strerror(errno);
            return false;
        }
        if (S_ISDIR(st.st_mode)) {
            error = "cannot open '" + path + "': it is a folder";
            return false;
        }
        // Opened once only to learn the system's reason, such as a missing read permission, which
        // `errno` gives here in plain words.
        std::FILE* probe = std::fopen(path.c_str(), "rb");
        if (probe == nullptr) {
            error = "cannot open '" + path + "': " + std::strerror(errno);
            return false;
        }
        std::fclose(probe);
        impl_->file = sf_open(path.c_str(), SFM_READ, &info);
    }
    const std::string name = path == "-" ? "standard input" : "'" + path + "'";
    if (impl_->file == nullptr) {
        error = name + " is not an audio file libsndfile can read (" + sf_strerror(nullptr) + ")";
        return false;
    }
    // Besides limiting the rate, this keeps `channels_` at 1 or more, which the mix to mono
    // divides by.
    if (info.channels < 1 || info.samplerate < 1000 || info.samplerate > 768000) {
        error = name + " has an unsupported layout (" + std::to_string(info.channels) +
                " channels at " + std::to_string(info.samplerate) + " Hz)";
        return false;
    }
    fileRate_ = info.samplerate;
    channels_ = info.channels;
    // With a range of 8000 to 48000 and `convertTo` 48000, a 44100 Hz file keeps its rate and a
    // 96000 Hz file is read at 48000.
    rate_ = (fileRate_ < minRate || fileRate_ > maxRate) ? convertTo : fileRate_;
    if (rate_ != fileRate_) {
        int err = 0;
        // One channel is enough, since the channels are mixed before the conversion.
        impl_->converter = src_new(SRC_SINC_MEDIUM_QUALITY, 1, &err);
        if (impl_->converter == nullptr) {
            error = std::string("cannot convert the sample rate: ") + src_strerror(err);
            return false;
        }
    }
    impl_->frames.resize(kChunkFrames * static_cast<std::size_t>(channels_));
    return true;
}

// Replaces `pending_` with the next chunk's samples. True means "look again", not "there are
// samples": the converter may take in a whole chunk before it gives anything out. False means that
// the audio is over and nothing is left.
bool AudioReader::Refill() {
    pending_.clear();
    pendingPos_ = 0;
    if (ended_) {
        return false;
    }
    const sf_count_t got =
        sf_readf_short(impl_->file, impl_->frames.data(), static_cast<sf_count_t>(kChunkFrames));
    const auto frames = static_cast<std::size_t>(std::max<sf_count_t>(got, 0));
    // A recording of exactly 8192 frames gives two full chunks, then a read of 0 frames that marks
    // the end.
    const bool last = frames < kChunkFrames;
    // Mix the channels down to mono.
    auto mono = [&](std::size_t f) {
        long sum = 0;
        for (int c = 0; c < channels_; ++c) {
            sum +=
                impl_
                    ->frames[f * static_cast<std::size_t>(channels_) + static_cast<std::size_t>(c)];
        }
        // The average cannot leave the 16-bit range, and the division drops the fraction: 1000 and
        // 501 give 750.
        return static_cast<int>(sum / channels_);
    };
    if (impl_->converter == nullptr) {
        for (std::size_t f = 0; f < frames; ++f) {
            pending_.push_back(static_cast<std::int16_t>(mono(f)));
        }
        ended_ = last;
        return !pending_.empty();
    }
    impl_->in.resize(frames);
    for (std::size_t f = 0; f < frames; ++f) {
        // libsamplerate works on floats around -1 to 1; the same factor is multiplied back in
        // after the conversion.
        impl_->in[f] = static_cast<float>(mono(f)) / 32768.0f;
    }
    const double ratio = static_cast<double>(rate_) / fileRate_;
    // From 96000 to 48000 Hz a full chunk needs about 2048 places, so 2112 are made. Output that
    // does not fit is not lost, because the loop below runs again.
    impl_->out.resize(static_cast<std::size_t>(frames * ratio) + 64);
    SRC_DATA data{};
    data.data_in = impl_->in.data();
    data.input_frames = static_cast<long>(frames);
    data.src_ratio = ratio;
    // Tells the converter that no more input follows, so it gives out the samples its filter still
    // holds.
    data.end_of_input = last ? 1 : 0;
    // Run until this chunk is consumed (and, at the end, the converter drained).
    for (;;) {
        data.data_out = impl_->out.data();
        data.output_frames = static_cast<long>(impl_->out.size());
        // An error ends the audio, but samples converted before it stay in `pending_` and are
        // still delivered.
        if (src_process(impl_->converter, &data) != 0) {
            ended_ = true;
            break;
        }
        for (long n = 0; n < data.output_frames_gen; ++n) {
            // The filter can overshoot, and even 1.0 scales to 32768, one more than 16 bits can
            // hold.
            const float v =
                std::clamp(impl_->out[static_cast<std::size_t>(n)] * 32768.0f, -32768.0f, 32767.0f);
            pending_.push_back(static_cast<std::int16_t>(std::lrint(v)));
        }
        const bool progressed = data.input_frames_used > 0 || data.output_frames_gen > 0;
        data.data_in += data.input_frames_used;
        data.input_frames -= data.input_frames_used;
        // Before the last chunk, used-up input ends the loop. On the last one it runs on with no
        // input until a pass yields nothing; without the progress test it would never stop.
        if (!progressed || (data.input_frames == 0 && !last)) {
            break;
        }
    }
    ended_ = ended_ || last;
    return !pending_.empty() || !ended_;
}

// Goes on across chunks until `out` is full, so a count below out.size() is returned only when the
// audio has ended.
std::size_t AudioReader::Read(std::span<std::int16_t> out) {
    std::size_t n = 0;
    while (n < out.size()) {
        if (pendingPos_ >= pending_.size()) {
            if (!Refill()) {
                break;
            }
            // Back to the test, since a refill that succeeded may still have left `pending_`
            // empty.
            continue;
        }
        const std::size_t take = std::min(out.size() - n, pending_.size() - pendingPos_);
        std::copy_n(pending_.begin() + static_cast<std::ptrdiff_t>(pendingPos_), take,
                    out.begin() + static_cast<std::ptrdiff_t>(n));
        pendingPos_ += take;
        n += take;
    }
    return n;
}

struct WavWriter::Impl {
    SNDFILE* file = nullptr;
    std::string path;
    // For standard output: a WAV header is finished only at the end, which a
    // pipe cannot go back to, so the file is made here first and copied out.
    std::FILE* spool = nullptr;
    // libsndfile closes first because it may still write through the descriptor that belongs to
    // `spool`.
    ~Impl() {
        if (file != nullptr) {
            sf_close(file);
        }
        if (spool != nullptr) {
            std::fclose(spool);
        }
    }
};

WavWriter::WavWriter() : impl_(std::make_unique<Impl>()) {}
WavWriter::~WavWriter() = default;

bool WavWriter::Open(const std::string& path, int rate, std::string& error) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    impl_->path = path;
    if (path == "-") {
        impl_->path = "standard output";
        impl_->spool = std::tmpfile();
        if (impl_->spool == nullptr) {
            error = "cannot make a temporary file for standard output";
            return false;
        }
        // SF_FALSE leaves the descriptor open when libsndfile closes, so Close() can still read
        // the spool back.
        impl_->file = sf_open_fd(fileno(impl_->spool), SFM_WRITE, &info, SF_FALSE);
    } else {
        impl_->file = sf_open(path.c_str(), SFM_WRITE, &info);
    }
    if (impl_->file == nullptr) {
        error = "cannot write '" + path + "': " + sf_strerror(nullptr);
        return false;
    }
    return true;
}

// Valid only between a successful Open() and Close(), which clears the handle used here. A partial
// write counts as a failure.
bool WavWriter::Write(std::span<const std::int16_t> samples, std::string& error) {
    const auto n = static_cast<sf_count_t>(samples.size());
    if (sf_write_short(impl_->file, samples.data(), n) != n) {
        error = "cannot write '" + impl_->path + "': " + sf_strerror(impl_->file);
        return false;
    }
    return true;
}

bool WavWriter::Close(std::string& error) {
    // Nothing is open before Open() or after an earlier Close(), so there is nothing to finish.
    if (impl_->file == nullptr) {
        return true;
    }
    sf_write_sync(impl_->file);
    const int rc = sf_close(impl_->file);
    // Cleared before the result is looked at, so the destructor cannot close the same handle
    // again.
    impl_->file = nullptr;
    if (rc != 0) {
        error = "cannot finish '" + impl_->path + "': " + sf_error_number(rc);
        return false;
    }
    if (impl_->spool != nullptr) {
        std::FILE* spool = impl_->spool;
        // Taken out of Impl so that the spool is closed once, below, whatever the copy's outcome.
        impl_->spool = nullptr;
        // The header and samples were written through the same descriptor, so reading must go back
        // to the first byte.
        std::rewind(spool);
        std::array<char, 65536> chunk{};
        bool ok = true;
        std::size_t n = 0;
        while (ok && (n = std::fread(chunk.data(), 1, chunk.size(), spool)) > 0) {
            ok = std::fwrite(chunk.data(), 1, n, stdout) == n;
        }
        // fread() gives 0 both at the end and on an error, which ferror() tells apart; the flush
        // brings out write errors that buffering had held back.
        ok = ok && !std::ferror(spool) && std::fflush(stdout) == 0;
        std::fclose(spool);
        if (!ok) {
            error = "cannot write the WAV file to standard output";
            return false;
        }
    }
    return true;
}

}  // namespace varkona::cli
