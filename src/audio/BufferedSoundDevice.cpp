/*
 * Moves audio between an owner and a device thread by passing buffer indices through queues while
 * the samples stay in fixed pools. A capture index goes from free_ to the device, through filled_
 * to the owner, and back by RequeueCapture. A playback index goes from the owner through queued_
 * to the device and returns through played_. The device signals each handed-over buffer on an
 * eventfd the owner can poll. Queues and device state are reset only while no stream runs, which
 * is why the On* hooks sit where they do in the open and close methods.
 */
#include "audio/BufferedSoundDevice.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace varkona {

BufferedSoundDevice::BufferedSoundDevice() {
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

BufferedSoundDevice::~BufferedSoundDevice() {
    if (wakeFd_ >= 0) {
        close(wakeFd_);
    }
}

void BufferedSoundDevice::ResetCaptureQueues() {
    free_.Clear();
    filled_.Clear();
    for (int i = 0; i < kCaptureBufferCount; ++i) {
        free_.Push(i);
    }
    fillIndex_ = -1;
    fillCount_ = 0;
}

bool BufferedSoundDevice::StartCapture(int deviceId, int sampleRate) {
    if (captureOpen_) {
        StopCapture();
    }
    // Marks blocks of earlier runs as stale. A start gives 1, a stop 2, the next start 3, so a
    // block still held from run 1 is refused by RequeueCapture; its index is already back in free_
    // and would otherwise be there twice.
    ++generation_;
    // Must precede the hook, since audio may arrive before the hook returns and needs free
    // buffers.
    ResetCaptureQueues();
    if (!OnStartCapture(deviceId, sampleRate)) {
        return false;
    }
    captureOpen_ = true;
    return true;
}

void BufferedSoundDevice::StopCapture() {
    if (!captureOpen_) {
        return;
    }
    captureOpen_ = false;
    // The device must be stopped before the reset, which rewrites the fill state its thread uses.
    OnStopCapture();
    ++generation_;
    ResetCaptureQueues();
}

bool BufferedSoundDevice::OpenPlayback(int deviceId, int sampleRate) {
    if (playbackOpen_) {
        ClosePlayback();
    }
    queued_.Clear();
    played_.Clear();
    playIndex_ = -1;
    playPos_ = 0;
    if (!OnOpenPlayback(deviceId, sampleRate)) {
        return false;
    }
    playbackOpen_ = true;
    return true;
}

void BufferedSoundDevice::ClosePlayback() {
    if (!playbackOpen_) {
        return;
    }
    playbackOpen_ = false;
    // The hook still plays what is queued, so the queues may be cleared only afterwards.
    OnClosePlayback();
    queued_.Clear();
    played_.Clear();
    playIndex_ = -1;
    playPos_ = 0;
}

std::optional<CaptureBlock> BufferedSoundDevice::TakeCaptureBlock() {
    int index = -1;
    if (!filled_.Pop(index)) {
        return std::nullopt;
    }
    CaptureBlock block;
    block.index = index;
    block.generation = generation_;
    // The span points into the pool without a copy, so its samples may be overwritten once the
    // block is requeued. Its length is the stored count, as a flushed block can be short.
    block.samples = std::span<const std::int16_t>(
        capturePool_.data() + static_cast<std::size_t>(index) * kCaptureBlockSamples,
        static_cast<std::size_t>(captureCount_[static_cast<std::size_t>(index)]));
    return block;
}

bool BufferedSoundDevice::RequeueCapture(const CaptureBlock& block) {
    if (!captureOpen_ || block.generation != generation_ || block.index < 0 ||
        block.index >= kCaptureBufferCount) {
        return false;
    }
    return free_.Push(block.index);
}

std::span<std::int16_t> BufferedSoundDevice::PlaybackBuffer(int index) {
    index = std::clamp(index, 0, kPlaybackBufferCount - 1);
    return {playbackPool_.data() + static_cast<std::size_t>(index) * kPlaybackBlockSamples,
            static_cast<std::size_t>(kPlaybackBlockSamples)};
}

// No length travels with the index: the device plays the whole block, so a short last piece must
// be padded with silence by whoever fills it.
bool BufferedSoundDevice::QueuePlayback(int index) {
    if (!playbackOpen_ || index < 0 || index >= kPlaybackBufferCount) {
        return false;
    }
    return queued_.Push(index);
}

std::optional<int> BufferedSoundDevice::TakePlayedBuffer() {
    int index = -1;
    if (!played_.Pop(index)) {
        return std::nullopt;
    }
    return index;
}

// One read returns the whole eventfd counter and zeroes it; the next fails without blocking and
// ends the loop. Acknowledge before emptying the queues, or the signal for a buffer handed over in
// between is lost.
void BufferedSoundDevice::AcknowledgeWake() {
    std::uint64_t value = 0;
    while (read(wakeFd_, &value, sizeof value) == static_cast<ssize_t>(sizeof value)) {
    }
}

void BufferedSoundDevice::Wake() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = write(wakeFd_, &one, sizeof one);
}

void BufferedSoundDevice::PushCaptureSamples(const std::int16_t* samples, std::size_t count) {
    while (count > 0) {
        if (fillIndex_ < 0) {
            if (!free_.Pop(fillIndex_)) {
                fillIndex_ = -1;
                // Everything left of this push is dropped and counted; samples already copied into
                // earlier blocks are kept.
                overruns_.fetch_add(count, std::memory_order_relaxed);
                return;
            }
            fillCount_ = 0;
        }
        const std::size_t n =
            std::min(count, static_cast<std::size_t>(kCaptureBlockSamples - fillCount_));
        std::memcpy(capturePool_.data() +
                        static_cast<std::size_t>(fillIndex_) * kCaptureBlockSamples +
                        static_cast<std::size_t>(fillCount_),
                    samples, n * sizeof(std::int16_t));
        fillCount_ += static_cast<int>(n);
        samples += n;
        count -= n;
        if (fillCount_ == kCaptureBlockSamples) {
            FlushCapture();
        }
    }
}

void BufferedSoundDevice::FlushCapture() {
    if (fillIndex_ < 0 || fillCount_ == 0) {
        return;
    }
    // The order matters: the count must be in place before the owner can see the index, and the
    // index must be queued before the owner is woken.
    captureCount_[static_cast<std::size_t>(fillIndex_)] = fillCount_;
    filled_.Push(fillIndex_);
    fillIndex_ = -1;
    fillCount_ = 0;
    Wake();
}

// A block being filled still has space, because a full one is handed over at once.
bool BufferedSoundDevice::CaptureRoom() const {
    return fillIndex_ >= 0 || !free_.Empty();
}

void BufferedSoundDevice::AbortPlayback() {
    if (!playbackOpen_) {
        return;
    }
    playbackOpen_ = false;
    // While this is set, pulls yield silence and PlaybackPending is false, so a closing hook that
    // waits for the queue to play out finds nothing left. It is lowered again here because
    // OpenPlayback does not reset it.
    playbackCut_.store(true, std::memory_order_release);
    OnAbortPlayback();
    playbackCut_.store(false, std::memory_order_release);
    queued_.Clear();
    played_.Clear();
    playIndex_ = -1;
    playPos_ = 0;
}

bool BufferedSoundDevice::PlaybackPending() const {
    if (playbackCut_.load(std::memory_order_acquire)) {
        return false;
    }
    return playIndex_ >= 0 || !queued_.Empty();
}

// One call may span several blocks. If 200 samples are asked for and only 160 remain queued, it
// copies 160, fills 40 with silence, adds 40 to the underruns and returns 160. Silence during an
// abort is not counted.
std::size_t BufferedSoundDevice::PullPlaybackSamples(std::int16_t* out, std::size_t count) {
    if (playbackCut_.load(std::memory_order_acquire)) {
        std::fill_n(out, count, std::int16_t{0});
        return 0;
    }
    std::size_t real = 0;
    while (count > 0) {
        if (playIndex_ < 0) {
            if (!queued_.Pop(playIndex_)) {
                playIndex_ = -1;
                std::fill_n(out, count, std::int16_t{0});
                underruns_.fetch_add(count, std::memory_order_relaxed);
                return real;
            }
            playPos_ = 0;
        }
        const std::size_t n =
            std::min(count, static_cast<std::size_t>(kPlaybackBlockSamples - playPos_));
        std::memcpy(out,
                    playbackPool_.data() +
                        static_cast<std::size_t>(playIndex_) * kPlaybackBlockSamples +
                        static_cast<std::size_t>(playPos_),
                    n * sizeof(std::int16_t));
        playPos_ += static_cast<int>(n);
        out += n;
        count -= n;
        real += n;
        if (playPos_ == kPlaybackBlockSamples) {
            played_.Push(playIndex_);
            playIndex_ = -1;
            Wake();
        }
    }
    return real;
}

}  // namespace varkona
