#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "audio/SoundDevice.h"
#include "audio/SpscIndexQueue.h"

namespace varkona {

// The buffer pools, queues and wake-up shared by every device. A derived
// device opens and closes its streams in the On* hooks and, on its own
// thread, moves audio with PushCaptureSamples and PullPlaybackSamples, which
// take no locks and allocate nothing.
class BufferedSoundDevice : public SoundDevice {
public:
    BufferedSoundDevice();
    ~BufferedSoundDevice() override;

    bool StartCapture(int deviceId, int sampleRate) final;
    void StopCapture() final;
    bool CaptureOpen() const final { return captureOpen_; }
    bool OpenPlayback(int deviceId, int sampleRate) final;
    void ClosePlayback() final;
    void AbortPlayback() final;
    bool PlaybackOpen() const final { return playbackOpen_; }

    std::optional<CaptureBlock> TakeCaptureBlock() final;
    bool RequeueCapture(const CaptureBlock& block) final;
    bool CaptureBlockWaiting() const final { return !filled_.Empty(); }
    std::span<std::int16_t> PlaybackBuffer(int index) final;
    bool QueuePlayback(int index) final;
    std::optional<int> TakePlayedBuffer() final;
    int WakeFd() const final { return wakeFd_; }
    void AcknowledgeWake() final;
    void RearmWake() final { Wake(); }

    // Capture samples lost because the owner had no free buffer.
    std::uint64_t CaptureOverruns() const { return overruns_.load(std::memory_order_relaxed); }
    // Playback samples filled with silence because nothing was queued.
    std::uint64_t PlaybackUnderruns() const { return underruns_.load(std::memory_order_relaxed); }

protected:
    // Opens and starts the capture stream. Audio may arrive at once.
    virtual bool OnStartCapture(int deviceId, int sampleRate) = 0;
    // Stops the capture stream; no PushCaptureSamples call runs afterwards.
    virtual void OnStopCapture() = 0;
    virtual bool OnOpenPlayback(int deviceId, int sampleRate) = 0;
    // Plays out what is queued, then stops; no PullPlaybackSamples call runs
    // afterwards.
    virtual void OnClosePlayback() = 0;
    // Stops at once. By default the stream is closed as usual; it only finds
    // silence left to play.
    virtual void OnAbortPlayback() { OnClosePlayback(); }

    // Device side: appends captured samples, handing over each full block.
    void PushCaptureSamples(const std::int16_t* samples, std::size_t count);
    // Device side: hands over a partly filled block (at a file's end).
    void FlushCapture();
    // Device side: true when a free capture buffer is available.
    bool CaptureRoom() const;
    // Device side: copies queued playback samples to out, silence where
    // nothing is queued. Returns how many samples came from buffers.
    std::size_t PullPlaybackSamples(std::int16_t* out, std::size_t count);
    // Device side: true when a playback buffer is queued and unplayed.
    bool PlaybackPending() const;
    void Wake();

private:
    void ResetCaptureQueues();

    std::array<std::int16_t, kCaptureBufferCount * kCaptureBlockSamples> capturePool_{};
    std::array<int, kCaptureBufferCount> captureCount_{};
    std::array<std::int16_t, kPlaybackBufferCount * kPlaybackBlockSamples> playbackPool_{};

    SpscIndexQueue<kCaptureBufferCount> free_;     // owner -> device
    SpscIndexQueue<kCaptureBufferCount> filled_;   // device -> owner
    SpscIndexQueue<kPlaybackBufferCount> queued_;  // owner -> device
    SpscIndexQueue<kPlaybackBufferCount> played_;  // device -> owner

    // Device-thread state.
    int fillIndex_ = -1;
    int fillCount_ = 0;
    int playIndex_ = -1;
    int playPos_ = 0;

    std::atomic<std::uint64_t> overruns_{0};
    std::atomic<std::uint64_t> underruns_{0};
    std::atomic<bool> playbackCut_{false};  // an abort is under way: play nothing more
    unsigned generation_ = 0;
    bool captureOpen_ = false;
    bool playbackOpen_ = false;
    int wakeFd_ = -1;
};

}  // namespace varkona
