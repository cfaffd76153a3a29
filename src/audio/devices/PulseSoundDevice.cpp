/*
 * Plays and captures 16-bit mono audio through streams on one sound server connection. The On...
 * overrides turn a device id into a server name and then call Open or Close, which wait for the
 * server. The audio itself moves in the callbacks, on the connection's event thread: captured
 * samples go to PushCaptureSamples, and playback samples come from PullPlaybackSamples. Both
 * directions share the connection, its loop lock and the lost_ flag. The lock is held around the
 * stream calls made outside the callbacks.
 */
#include "audio/devices/PulseSoundDevice.h"

#include <pulse/pulseaudio.h>

#include <array>
#include <chrono>
#include <thread>

namespace varkona {

// The library calls these on its event thread with the loop lock already held. They must therefore
// not wait on the loop, and slow work here holds up both streams.
struct PulseStreamCallbacks {
    static void State(pa_stream* s, void* user) {
        auto* self = static_cast<PulseSoundDevice*>(user);
        const pa_stream_state_t state = pa_stream_get_state(s);
        // Open stores a stream in capture_ or playback_ only once it is ready. A stream that fails
        // while connecting matches neither and is reported by Open's return value, not as a lost
        // device.
        if ((state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED) &&
            (s == self->capture_ || s == self->playback_)) {
            self->StreamFailed();
        }
        // Wakes Open, which sleeps on the loop until the state changes; without the signal it
        // would not notice that the stream is ready or has failed.
        pa_threaded_mainloop_signal(self->server_.Loop(), 0);
    }
    static void Read(pa_stream* s, std::size_t, void* user) {
        auto* self = static_cast<PulseSoundDevice*>(user);
        // One callback may stand for several fragments, so the loop runs until nothing is left to
        // read.
        while (pa_stream_readable_size(s) > 0) {
            const void* data = nullptr;
            std::size_t bytes = 0;
            // Zero bytes means the buffer is empty; there is no fragment to drop then, hence the
            // return before pa_stream_drop.
            if (pa_stream_peek(s, &data, &bytes) < 0 || bytes == 0) {
                return;
            }
            if (data != nullptr) {
                self->PushCaptureSamples(static_cast<const std::int16_t*>(data), bytes / 2);
            } else {
                // A hole in the stream (the server dropped audio): keep time with silence.
                std::array<std::int16_t, 256> silence{};
                // A hole of 1200 bytes is 600 samples and goes out as 256, 256 and 88 zeros.
                for (std::size_t left = bytes / 2; left > 0;) {
                    const std::size_t n = std::min(left, silence.size());
                    self->PushCaptureSamples(silence.data(), n);
                    left -= n;
                }
            }
            // Releases the fragment just peeked, holes included. Without it the next peek would
            // return the same fragment and the loop would not advance.
            pa_stream_drop(s);
        }
    }
    static void Write(pa_stream* s, std::size_t bytes, void* user) {
        auto* self = static_cast<PulseSoundDevice*>(user);
        if (self->draining_.load()) {
            return;  // closing: what is written already plays out, nothing is added
        }
        std::array<std::int16_t, 2048> buffer{};
        // Serves the server's request in pieces of at most 2048 samples: 9600 bytes are 4800
        // samples, written as 2048, 2048 and 704. An odd last byte cannot hold a sample and is
        // left out.
        while (bytes >= 2) {
            const std::size_t n = std::min(bytes / 2, buffer.size());
            self->PullPlaybackSamples(buffer.data(), n);
            // With no free callback given, the library copies the data, so the stack buffer can be
            // refilled in the next round.
            if (pa_stream_write(s, buffer.data(), n * 2, nullptr, 0, PA_SEEK_RELATIVE) < 0) {
                return;
            }
            bytes -= n * 2;
        }
    }
    // Here the user pointer is the loop, not the device as in the other callbacks.
    static void Drained(pa_stream*, int, void* user) {
        pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(user), 0);
    }
};

PulseSoundDevice::PulseSoundDevice() = default;

// The streams are closed here rather than left to the base class: when its destructor runs,
// server_ is already destroyed and the overrides can no longer be reached.
PulseSoundDevice::~PulseSoundDevice() {
    StopCapture();
    ClosePlayback();
}

// An entry's position in this list is its device id, so the server's order must be kept as it is.
std::vector<SoundDeviceEntry> PulseSoundDevice::InputDevices() {
    std::vector<SoundDeviceEntry> out;
    for (auto& n : server_.Sources()) {
        out.push_back({std::move(n.name), std::move(n.description)});
    }
    return out;
}

std::vector<SoundDeviceEntry> PulseSoundDevice::OutputDevices() {
    std::vector<SoundDeviceEntry> out;
    for (auto& n : server_.Sinks()) {
        out.push_back({std::move(n.name), std::move(n.description)});
    }
    return out;
}

// Built from InputDevices() so that position k in both lists means the same device.
std::vector<std::string> PulseSoundDevice::InputDeviceNames() {
    std::vector<std::string> out;
    for (auto& e : InputDevices()) {
        out.push_back(std::move(e.description));
    }
    return out;
}

std::vector<std::string> PulseSoundDevice::OutputDeviceNames() {
    std::vector<std::string> out;
    for (auto& e : OutputDevices()) {
        out.push_back(std::move(e.description));
    }
    return out;
}

// Fetches the list afresh, so the id counts positions as of now: id 2 fails when only two devices
// are left. A negative id succeeds with an empty name, which Open passes on as the server's
// default device.
bool PulseSoundDevice::ResolveName(int deviceId, bool input, std::string& name) {
    name.clear();
    if (deviceId < 0) {
        return true;
    }
    const auto list = input ? InputDevices() : OutputDevices();
    if (static_cast<std::size_t>(deviceId) >= list.size()) {
        lastError_ = "the chosen sound device no longer exists";
        return false;
    }
    name = list[static_cast<std::size_t>(deviceId)].name;
    return true;
}

// Runs on the event thread. The flag is set before Wake() so that a thread it rouses already finds
// DeviceLost() true.
void PulseSoundDevice::StreamFailed() {
    lost_.store(true);
    Wake();
}

// Returns a ready stream, also stored in capture_ or playback_, or null with lastError_ set. The
// lock is held from the creation of the stream to the end, apart from the time spent asleep in the
// wait loop.
pa_stream* PulseSoundDevice::Open(bool input, const std::string& device, int sampleRate) {
    // Must come before Lock() and Context(): the server's loop and context pointers start out null
    // until a connection is made.
    if (!server_.Connect()) {
        lastError_ = server_.LastError();
        return nullptr;
    }
    server_.Lock();
    pa_context* context = server_.Context();
    const pa_sample_spec spec{PA_SAMPLE_S16LE, static_cast<std::uint32_t>(sampleRate), 1};
    pa_stream* s = pa_stream_new(context, input ? "Receive" : "Transmit", &spec, nullptr);
    if (s == nullptr) {
        lastError_ = pa_strerror(pa_context_errno(context));
        server_.Unlock();
        return nullptr;
    }
    pa_stream_set_state_callback(s, &PulseStreamCallbacks::State, this);
    pa_buffer_attr attr;
    // The value -1 leaves a field to the server; only the fields that matter for the direction
    // being opened are replaced below.
    attr.maxlength = static_cast<std::uint32_t>(-1);
    attr.tlength = static_cast<std::uint32_t>(-1);
    attr.prebuf = static_cast<std::uint32_t>(-1);
    attr.minreq = static_cast<std::uint32_t>(-1);
    attr.fragsize = static_cast<std::uint32_t>(-1);
    // ADJUST_LATENCY asks the server to fit the device's own latency to the buffer sizes requested
    // here. DONT_MOVE keeps the stream from being shifted to another device.
    const auto flags =
        static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);
    const char* dev = device.empty() ? nullptr : device.c_str();
    int rc = 0;
    if (input) {
        // Buffer sizes are in bytes and a mono sample takes two, hence the factor 2 here and
        // below.
        attr.fragsize = kCaptureBlockSamples * 2;
        pa_stream_set_read_callback(s, &PulseStreamCallbacks::Read, this);
        rc = pa_stream_connect_record(s, dev, &attr, flags);
    } else {
        // Two playback blocks in the server: short enough that the end of a
        // transmission is not late, long enough to ride out a busy window thread.
        attr.tlength = 2 * kPlaybackBlockSamples * 2;
        // Half a block per request, a quarter of the target length: a block of 1024 samples, say,
        // would give tlength 4096 and minreq 1024 bytes.
        attr.minreq = kPlaybackBlockSamples / 2 * 2;
        pa_cvolume volume;
        // `volume` is filled only under this condition, and the connect call passes its address
        // under the same one; the two tests must stay alike. Given at connect time, the volume
        // holds from the first sample.
        if (playbackVolume_ >= 0) {
            pa_cvolume_set(&volume, 1, static_cast<pa_volume_t>(playbackVolume_));
        }
        pa_stream_set_write_callback(s, &PulseStreamCallbacks::Write, this);
        rc = pa_stream_connect_playback(s, dev, &attr, flags,
                                        playbackVolume_ >= 0 ? &volume : nullptr, nullptr);
    }
    if (rc == 0) {
        // The wait releases the lock while it sleeps, which lets the event thread work. Other
        // events on the shared loop can end it too, so the state is read again each round.
        for (;;) {
            const pa_stream_state_t state = pa_stream_get_state(s);
            if (state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state)) {
                break;
            }
            pa_threaded_mainloop_wait(server_.Loop());
        }
    }
    if (rc != 0 || pa_stream_get_state(s) != PA_STREAM_READY) {
        lastError_ = pa_strerror(pa_context_errno(context));
        // The callbacks are detached before the disconnect, so none of them runs for a stream that
        // is being given up.
        pa_stream_set_state_callback(s, nullptr, nullptr);
        pa_stream_set_read_callback(s, nullptr, nullptr);
        pa_stream_set_write_callback(s, nullptr, nullptr);
        pa_stream_disconnect(s);
        pa_stream_unref(s);
        server_.Unlock();
        return nullptr;
    }
    // Connecting a record stream takes no volume, unlike playback, so it is set through the
    // stream's index, which is valid once the stream is ready. The answer is not awaited; dropping
    // the reference does not cancel the request.
    if (input && captureVolume_ >= 0) {
        pa_cvolume volume;
        pa_cvolume_set(&volume, 1, static_cast<pa_volume_t>(captureVolume_));
        if (pa_operation* op = pa_context_set_source_output_volume(context, pa_stream_get_index(s),
                                                                   &volume, nullptr, nullptr)) {
            pa_operation_unref(op);
        }
    }
    // Asks for the name the server really uses, since `device` is empty for the default one.
    // Storing the stream while the lock is held means that State treats its later failure as a
    // lost device.
    const char* actual = pa_stream_get_device_name(s);
    (input ? captureSource_ : playbackSink_) = actual != nullptr ? actual : device;
    (input ? capture_ : playback_) = s;
    server_.Unlock();
    return s;
}

// Takes the member by reference so that it becomes null together with the stream. With `drain`,
// audio already written is played out first, for at most about three seconds.
void PulseSoundDevice::Close(pa_stream*& stream, bool drain) {
    if (stream == nullptr) {
        return;
    }
    server_.Lock();
    if (drain && pa_stream_get_state(stream) == PA_STREAM_READY) {
        // Set before the drain is requested, so that Write adds nothing more and the queue can run
        // empty.
        draining_.store(true);
        pa_operation* op = pa_stream_drain(stream, &PulseStreamCallbacks::Drained, server_.Loop());
        // A card that stops taking audio must not hang the program: give up after 3 s.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        // Polls because the loop's own wait has no timeout. The lock is let go in each round, or
        // the event thread could not process the drain; a stream that dies meanwhile also ends the
        // loop.
        while (op != nullptr && pa_operation_get_state(op) == PA_OPERATION_RUNNING &&
               pa_stream_get_state(stream) == PA_STREAM_READY &&
               std::chrono::steady_clock::now() < deadline) {
            server_.Unlock();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            server_.Lock();
        }
        if (op != nullptr) {
            // A drain given up on is cancelled so that Drained is not called for it later.
            if (pa_operation_get_state(op) == PA_OPERATION_RUNNING) {
                pa_operation_cancel(op);
            }
            pa_operation_unref(op);
        }
    }
    // Detached first, because disconnecting ends the stream: State would still find it in the
    // member and report a deliberate close as a lost device.
    pa_stream_set_state_callback(stream, nullptr, nullptr);
    pa_stream_set_read_callback(stream, nullptr, nullptr);
    pa_stream_set_write_callback(stream, nullptr, nullptr);
    pa_stream_disconnect(stream);
    pa_stream_unref(stream);
    stream = nullptr;
    // Cleared for the next playback stream, whose Write would otherwise supply nothing.
    draining_.store(false);
    server_.Unlock();
}

bool PulseSoundDevice::OnStartCapture(int deviceId, int sampleRate) {
    // Both directions share lost_, so it is reset only when the other stream is closed; a loss
    // during playback stays visible when capture is restarted.
    if (playback_ == nullptr) {
        lost_.store(false);
    }
    std::string name;
    if (!ResolveName(deviceId, true, name)) {
        return false;
    }
    return Open(true, name, sampleRate) != nullptr;
}

void PulseSoundDevice::OnStopCapture() {
    Close(capture_, false);
    captureSource_.clear();
}

bool PulseSoundDevice::OnOpenPlayback(int deviceId, int sampleRate) {
    if (capture_ == nullptr) {
        lost_.store(false);
    }
    std::string name;
    if (!ResolveName(deviceId, false, name)) {
        return false;
    }
    return Open(false, name, sampleRate) != nullptr;
}

// Drains, unlike capture, so that the end of the audio already written is still heard.
void PulseSoundDevice::OnClosePlayback() {
    Close(playback_, true);
    playbackSink_.clear();
}

bool PulseSoundDevice::SetPlaybackStreamVolume(std::uint32_t volume) {
    playbackVolume_ = volume;
    // With no stream open, the result only tells whether the server answers; the stored value is
    // applied by the next Open.
    if (playback_ == nullptr) {
        return server_.Connect();
    }
    server_.Lock();
    const std::uint32_t index = pa_stream_get_index(playback_);
    server_.Unlock();
    // One channel, because the stream is opened as mono.
    return server_.SetSinkInputVolume(index, 1, volume);
}

bool PulseSoundDevice::SetCaptureStreamVolume(std::uint32_t volume) {
    captureVolume_ = volume;
    if (capture_ == nullptr) {
        return server_.Connect();
    }
    server_.Lock();
    const std::uint32_t index = pa_stream_get_index(capture_);
    server_.Unlock();
    return server_.SetSourceOutputVolume(index, 1, volume);
}

}  // namespace varkona
