#pragma once

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "audio/BufferedSoundDevice.h"
#include "audio/WavFileWriter.h"

namespace varkona {

// A sound device made of files: capture reads a recording (any format
// libsndfile reads; several channels are mixed to mono; another sample rate
// is converted), playback writes a 16-bit mono WAV file. Paced, it runs in
// real time like a sound card; unpaced, capture runs as fast as the owner
// takes the blocks and playback returns buffers as soon as they are written.
// Capture stopped and started again (a transmission in between) resumes the
// recording where it was stopped, dropping what was captured but not taken,
// as a sound card does.
class FileSoundDevice final : public BufferedSoundDevice {
public:
    struct Options {
        std::string inputPath;   // recording to capture from ("" = no input device)
        std::string outputPath;  // WAV file to play into ("" = no output device)
        bool paced = true;
    };

    explicit FileSoundDevice(Options options);
    ~FileSoundDevice() override;

    std::vector<std::string> InputDeviceNames() override;
    std::vector<std::string> OutputDeviceNames() override;
    bool CaptureFinished() const override { return finished_.load(std::memory_order_acquire); }
    std::string LastError() const override { return lastError_; }
    bool RewindCapture() override;

    // Samples written to the output file so far (valid after ClosePlayback).
    std::size_t SamplesPlayed() const { return samplesPlayed_; }

protected:
    bool OnStartCapture(int deviceId, int sampleRate) override;
    void OnStopCapture() override;
    bool OnOpenPlayback(int deviceId, int sampleRate) override;
    void OnClosePlayback() override;

private:
    void CaptureLoop(void* file, int channels, int fileRate, int sampleRate);
    void PlaybackLoop(int sampleRate);

    Options options_;
    std::string lastError_;
    std::thread captureThread_;
    std::thread playbackThread_;
    std::atomic<bool> captureRunning_{false};
    std::atomic<bool> playbackRunning_{false};
    std::atomic<bool> playbackDraining_{false};
    std::atomic<bool> finished_{false};
    long long resumeAt_ = 0;  // next frame of the recording to read
    WavFileWriter writer_;
    std::size_t samplesPlayed_ = 0;
};

}  // namespace varkona
