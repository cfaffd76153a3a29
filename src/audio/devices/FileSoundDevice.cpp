/*
 * Acts as a sound card with one worker thread per direction. CaptureLoop reads the recording,
 * mixes and converts it and pushes it into the base class's buffers; PlaybackLoop pulls samples
 * from them and writes the WAV file. The On... methods start and join the threads, with atomic
 * flags as stop signals. Members that aren't atomic, such as resumeAt_, writer_ and
 * samplesPlayed_, rely on thread start and join for their hand-over, so the owner must leave them
 * alone while a worker runs.
 */
#include "audio/devices/FileSoundDevice.h"

#include <sndfile.h>

#include <chrono>
#include <cstring>
#include <filesystem>

#include "audio/devices/RateConverter.h"

namespace varkona {

namespace {

using Clock = std::chrono::steady_clock;

// Multiplies before dividing to keep fractions of a second: 256 samples at 8000 Hz give 32 ms.
std::chrono::nanoseconds Duration(std::size_t samples, int rate) {
    return std::chrono::nanoseconds(static_cast<long long>(samples) * 1000000000LL / rate);
}

}  // namespace

FileSoundDevice::FileSoundDevice(Options options) : options_(std::move(options)) {}

// Both threads must end here, while this class's members and overrides still exist; destroying a
// std::thread that is still joinable would terminate the program.
FileSoundDevice::~FileSoundDevice() {
    StopCapture();
    ClosePlayback();
}

std::vector<std::string> FileSoundDevice::InputDeviceNames() {
    if (options_.inputPath.empty()) {
        return {};
    }
    return {std::filesystem::path(options_.inputPath).filename().string()};
}

std::vector<std::string> FileSoundDevice::OutputDeviceNames() {
    if (options_.outputPath.empty()) {
        return {};
    }
    return {std::filesystem::path(options_.outputPath).filename().string()};
}

bool FileSoundDevice::OnStartCapture(int deviceId, int sampleRate) {
    // The name lists hold at most one entry, so an id above 0 can't match; negative ids are
    // accepted like 0.
    if (options_.inputPath.empty() || deviceId > 0) {
        lastError_ = "no input file";
        return false;
    }
    SF_INFO info{};
    SNDFILE* file = sf_open(options_.inputPath.c_str(), SFM_READ, &info);
    if (file == nullptr) {
        lastError_ = options_.inputPath + ": " + sf_strerror(nullptr);
        return false;
    }
    if (info.channels < 1 || info.samplerate <= 0) {
        lastError_ = options_.inputPath + ": not a usable recording";
        sf_close(file);
        return false;
    }
    // Counted in frames of the recording, before any rate conversion.
    if (resumeAt_ > 0 && sf_seek(file, resumeAt_, SEEK_SET) < 0) {
        resumeAt_ = 0;  // a recording that cannot seek starts over
    }
    finished_.store(false, std::memory_order_release);
    // Set before the thread starts, or its loop could see false and end at once.
    captureRunning_.store(true, std::memory_order_release);
    // The thread takes over the open file and closes it on each way out. The previous thread must
    // have been joined, as assigning over a joinable std::thread terminates the program.
    captureThread_ = std::thread(&FileSoundDevice::CaptureLoop, this, file, info.channels,
                                 info.samplerate, sampleRate);
    return true;
}

void FileSoundDevice::CaptureLoop(void* handle, int channels, int fileRate, int sampleRate) {
    auto* file = static_cast<SNDFILE*>(handle);
    RateConverter converter;
    if (fileRate != sampleRate && !converter.Open(fileRate, sampleRate)) {
        // Unconvertible: deliver nothing rather than audio at the wrong rate.
        sf_close(file);
        finished_.store(true, std::memory_order_release);
        Wake();
        return;
    }
    constexpr std::size_t kFrames = 256;
    std::vector<std::int16_t> interleaved(kFrames * static_cast<std::size_t>(channels));
    std::vector<std::int16_t> mono(kFrames);
    std::size_t delivered = 0;
    const auto start = Clock::now();
    auto deliver = [&](const std::int16_t* s, std::size_t n) {
        // Waits until the owner has taken a block, which is what holds back unpaced capture.
        // Checking the flag too lets a stop get through while the buffers are full, so the join
        // doesn't hang.
        while (!CaptureRoom() && captureRunning_.load(std::memory_order_acquire)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        PushCaptureSamples(s, n);
        delivered += n;
        if (options_.paced) {
            // The deadline comes from the start time and the total delivered, so late wake-ups
            // don't add up: after 512 samples at 8000 Hz it is start + 64 ms.
            std::this_thread::sleep_until(start + Duration(delivered, sampleRate));
        }
    };
    while (captureRunning_.load(std::memory_order_acquire)) {
        const sf_count_t got = sf_readf_short(file, interleaved.data(), kFrames);
        if (got <= 0) {
            break;
        }
        const auto frames = static_cast<std::size_t>(got);
        for (std::size_t i = 0; i < frames; ++i) {
            int sum = 0;
            for (int c = 0; c < channels; ++c) {
                sum += interleaved[i * static_cast<std::size_t>(channels) +
                                   static_cast<std::size_t>(c)];
            }
            // The sum is an int, so loud channels don't overflow: 30000 and 20000 give 50000, then
            // 25000.
            mono[i] = static_cast<std::int16_t>(sum / channels);
        }
        if (converter.IsOpen()) {
            converter.Convert(mono.data(), frames, deliver);
        } else {
            deliver(mono.data(), frames);
        }
    }
    // At the end of the recording this is the end position, so another start delivers nothing
    // until RewindCapture sets it back to 0.
    const sf_count_t position = sf_seek(file, 0, SEEK_CUR);
    if (position >= 0) {
        resumeAt_ = position;
    }
    sf_close(file);
    // Still true only when the recording ran out by itself; after a stop the flush is skipped.
    if (captureRunning_.load(std::memory_order_acquire)) {
        FlushCapture();
    }
    // Set before Wake, so that an owner who is woken already sees CaptureFinished() as true.
    finished_.store(true, std::memory_order_release);
    Wake();
}

bool FileSoundDevice::RewindCapture() {
    // Refused while capture is open, because the worker stores its own position on the way out and
    // would undo the reset.
    if (options_.inputPath.empty() || CaptureOpen()) {
        return false;
    }
    resumeAt_ = 0;
    return true;
}

void FileSoundDevice::OnStopCapture() {
    captureRunning_.store(false, std::memory_order_release);
    if (captureThread_.joinable()) {
        captureThread_.join();
    }
}

bool FileSoundDevice::OnOpenPlayback(int deviceId, int sampleRate) {
    if (options_.outputPath.empty() || deviceId > 0) {
        lastError_ = "no output file was given (--output FILE.wav)";
        return false;
    }
    const int rc = writer_.Open(options_.outputPath, sampleRate);
    if (rc != 0) {
        lastError_ = options_.outputPath + ": " + std::strerror(rc);
        // Open can fail after creating the file, when the header can't be written, so it may still
        // need closing.
        writer_.Close();
        return false;
    }
    samplesPlayed_ = 0;
    playbackDraining_.store(false, std::memory_order_release);
    playbackRunning_.store(true, std::memory_order_release);
    playbackThread_ = std::thread(&FileSoundDevice::PlaybackLoop, this, sampleRate);
    return true;
}

void FileSoundDevice::PlaybackLoop(int sampleRate) {
    std::vector<std::int16_t> block(kPlaybackBlockSamples);
    auto next = Clock::now();
    while (playbackRunning_.load(std::memory_order_acquire)) {
        if (!PlaybackPending()) {
            // Looked at only when nothing is pending, so queued samples reach the file before the
            // loop ends.
            if (playbackDraining_.load(std::memory_order_acquire)) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // Moves the deadline up to now after an idle spell; otherwise the next blocks would
            // rush through to make up for the lost time.
            next = std::max(next, Clock::now());
            continue;
        }
        const std::size_t real = PullPlaybackSamples(block.data(), block.size());
        writer_.Write(std::span(block).first(real));
        samplesPlayed_ += real;
        if (options_.paced) {
            // Time advances by a whole block even when fewer real samples were written.
            next += Duration(block.size(), sampleRate);
            std::this_thread::sleep_until(next);
        }
    }
}

void FileSoundDevice::OnClosePlayback() {
    // What is queued still goes into the file, as a sound card plays it out.
    playbackDraining_.store(true, std::memory_order_release);
    if (playbackThread_.joinable()) {
        playbackThread_.join();
    }
    // Cleared only after the join: doing it earlier would end the loop with samples still queued.
    // The writer is closed last because the worker writes to it until it ends.
    playbackRunning_.store(false, std::memory_order_release);
    writer_.Close();
}

}  // namespace varkona
