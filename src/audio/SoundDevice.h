#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace varkona {

inline constexpr int kCaptureBufferCount = 48;
inline constexpr int kCaptureBlockSamples = 512;
inline constexpr int kPlaybackBufferCount = 12;
inline constexpr int kPlaybackBlockSamples = 1024;
inline constexpr int kCirculatingPlaybackBuffers = 4;

// Device id that selects the system's preferred device.
inline constexpr int kPreferredSoundDevice = -1;

// One device as the sound system lists it: a stable name that survives
// reboots and another plug order, and the description shown to the operator.
struct SoundDeviceEntry {
    std::string name;
    std::string description;
};

// A filled capture buffer lent to the owning thread until it is re-queued.
struct CaptureBlock {
    int index = -1;                         // buffer 0..47
    unsigned generation = 0;                // which capture run filled it
    std::span<const std::int16_t> samples;  // the recorded samples (512, or fewer at a file's end)
};

// A sound device as the sound engine sees it: 48 capture buffers of 512
// samples and 12 playback buffers of 1024 samples, always 16-bit mono at the
// rate given when opening. Buffers are handed to the owning thread one at a
// time; WakeFd() becomes readable whenever a capture block or a played buffer
// waits, so the owner's event loop (Qt or poll) can wait on it.
//
// All calls are made from the owning thread. Implementations do their device
// work on threads of their own and touch only their queues there.
class SoundDevice {
public:
    virtual ~SoundDevice() = default;

    // Names of the input and output devices, in device-id order.
    virtual std::vector<std::string> InputDeviceNames() = 0;
    virtual std::vector<std::string> OutputDeviceNames() = 0;

    // The same devices with their stable names, in device-id order. Devices
    // without names of their own use the description as the name.
    virtual std::vector<SoundDeviceEntry> InputDevices() { return Entries(InputDeviceNames()); }
    virtual std::vector<SoundDeviceEntry> OutputDevices() { return Entries(OutputDeviceNames()); }

    // Opens the input device (id into InputDeviceNames, or
    // kPreferredSoundDevice), queues all 48 capture buffers and starts it.
    // Returns false when any step fails; nothing is left open then.
    virtual bool StartCapture(int deviceId, int sampleRate) = 0;
    // Stops and closes capture; buffers not yet taken are dropped.
    virtual void StopCapture() = 0;
    virtual bool CaptureOpen() const = 0;

    // Opens the output device. No buffer is queued yet; the device plays
    // silence until one is.
    virtual bool OpenPlayback(int deviceId, int sampleRate) = 0;
    // Plays what is queued to the end, then closes the device.
    virtual void ClosePlayback() = 0;
    // Closes the device at once: what is queued is never played.
    virtual void AbortPlayback() { ClosePlayback(); }
    virtual bool PlaybackOpen() const = 0;

    // The next filled capture block, oldest first.
    virtual std::optional<CaptureBlock> TakeCaptureBlock() = 0;
    // Gives a taken block back for filling. False when the block belongs to
    // an earlier capture run or capture is closed; it then drops out.
    virtual bool RequeueCapture(const CaptureBlock& block) = 0;
    virtual bool CaptureBlockWaiting() const = 0;

    // Playback buffer i (0..11), 1024 samples, to be filled before queuing.
    virtual std::span<std::int16_t> PlaybackBuffer(int index) = 0;
    // Queues a filled playback buffer. False when playback is closed.
    virtual bool QueuePlayback(int index) = 0;
    // The next buffer the device has finished playing.
    virtual std::optional<int> TakePlayedBuffer() = 0;

    // Readable while something waits; -1 when the device never wakes anyone
    // (test doubles driven by hand).
    virtual int WakeFd() const = 0;
    // Clears the wake-up; call before taking what waits.
    virtual void AcknowledgeWake() = 0;
    // Makes WakeFd() readable again (when the owner leaves blocks waiting).
    virtual void RearmWake() {}

    // True once a capture source has no more audio (a file's end).
    virtual bool CaptureFinished() const { return false; }
    // A recording: the next capture start reads it from its beginning again
    // (call while capture is stopped). False for a live source, which has no
    // beginning to go back to.
    virtual bool RewindCapture() { return false; }
    // True when an open capture or playback stream has lost its device (the
    // card was unplugged, the sound server went away). Cleared when a
    // stream opens again.
    virtual bool DeviceLost() const { return false; }
    // Human-readable reason for the last failed open, for diagnostics.
    virtual std::string LastError() const { return {}; }

protected:
    static std::vector<SoundDeviceEntry> Entries(const std::vector<std::string>& names) {
        std::vector<SoundDeviceEntry> out;
        out.reserve(names.size());
        for (const auto& n : names) {
            out.push_back({n, n});
        }
        return out;
    }
};

}  // namespace varkona
