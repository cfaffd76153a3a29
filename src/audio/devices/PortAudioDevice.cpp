/*
 * Plays and records 16-bit mono sound through PortAudio, converting between the program's sample
 * rate and the rate a device accepts. Starting a direction turns the caller's list position into a
 * PortAudio index, picks a rate, settles that direction's converter and only then starts the
 * stream, because the stream's callbacks look at the converter to choose their path. Captured
 * blocks go through OnCaptured to PushCaptureSamples; playback callbacks enter FillPlayback, which
 * fetches from PullPlaybackSamples. When a start fails, the reason is left in lastError_.
 */
#include "audio/devices/PortAudioDevice.h"

#include <alsa/asoundlib.h>
#include <fcntl.h>
#include <portaudio.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace varkona {

namespace {

void QuietAlsaErrors(const char*, int, const char*, int, const char*, ...) {}

// PortAudio's host APIs (ALSA probing, JACK) print diagnostics to stderr
// while they start; the operator gets our own message instead. stderr is
// muted only around the calls that do this.
class StderrMute {
public:
    // Descriptor 2 belongs to the whole process, so other threads' messages are muted too while an
    // object of this class lives. Keep its scope short.
    StderrMute() {
        std::fflush(stderr);
        // The duplicate keeps the real stderr reachable for the destructor. If dup or open fails,
        // descriptor 2 is left alone and the messages simply appear.
        saved_ = dup(STDERR_FILENO);
        const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && null >= 0) {
            dup2(null, STDERR_FILENO);
        }
        // After dup2, descriptor 2 refers to /dev/null by itself, so this first descriptor is no
        // longer needed.
        if (null >= 0) {
            close(null);
        }
    }
    ~StderrMute() {
        if (saved_ >= 0) {
            dup2(saved_, STDERR_FILENO);
            close(saved_);
        }
    }
    StderrMute(const StderrMute&) = delete;
    StderrMute& operator=(const StderrMute&) = delete;

private:
    int saved_ = -1;
};

// Built on first use, so the mutex is ready even for a device constructed during static
// initialisation.
std::mutex& LibraryMutex() {
    static std::mutex m;
    return m;
}

// Starts PortAudio once per process, quietly.
bool InitialiseLibrary() {
    // The lambda runs on the first call and its result is kept, so a failed start is not tried
    // again by later devices.
    static const bool ok = [] {
        // This and the environment variable must be set before Pa_Initialize, which does the
        // probing. The last argument 0 of setenv keeps a value the user has already set.
        snd_lib_error_set_handler(QuietAlsaErrors);
        setenv("JACK_NO_START_SERVER", "1", 0);
        StderrMute mute;
        return Pa_Initialize() == paNoError;
    }();
    return ok;
}

// Maps list positions to PortAudio indices. If device 0 only plays, 1 only records and 2 does
// both, the input list is {1, 2}, so position 0 means PortAudio device 1. A negative count,
// PortAudio's error result, skips the loop and gives an empty list.
std::vector<int> DeviceIndices(bool input) {
    std::vector<int> out;
    const int count = Pa_GetDeviceCount();
    for (int i = 0; i < count; ++i) {
        const PaDeviceInfo* info = Pa_GetDeviceInfo(i);
        if (info != nullptr && (input ? info->maxInputChannels : info->maxOutputChannels) > 0) {
            out.push_back(i);
        }
    }
    return out;
}

// Keeps the order of DeviceIndices, so a name's position here is the deviceId that ResolveDevice
// expects.
std::vector<std::string> DeviceNames(bool input) {
    std::vector<std::string> names;
    for (int index : DeviceIndices(input)) {
        names.emplace_back(Pa_GetDeviceInfo(index)->name);
    }
    return names;
}

}  // namespace

PortAudioDevice::PortAudioDevice() : PortAudioDevice(Options{}) {}

PortAudioDevice::PortAudioDevice(Options options) : options_(options) {
    std::lock_guard lock(LibraryMutex());
    initialised_ = InitialiseLibrary();
    // The object stays usable without the library: the name lists come back empty and the start
    // calls return false, with this text still in place.
    if (!initialised_) {
        lastError_ = "the audio library could not be started";
    }
}

// Both directions are stopped here, while the converters and the FIFO used by the callbacks still
// exist. In the base class destructor, virtual calls would no longer reach this class's overrides.
PortAudioDevice::~PortAudioDevice() {
    StopCapture();
    ClosePlayback();
}

std::vector<std::string> PortAudioDevice::InputDeviceNames() {
    if (!initialised_) {
        return {};
    }
    StderrMute mute;
    return DeviceNames(true);
}

std::vector<std::string> PortAudioDevice::OutputDeviceNames() {
    if (!initialised_) {
        return {};
    }
    StderrMute mute;
    return DeviceNames(false);
}

std::string StableDeviceName(const std::string& name) {
    // For "USB Audio CODEC: - (hw:2,0)", `at` is 19, `start` is 23 (just past the colon) and
    // `comma` is 24, so only the "2" is replaced. A name without this pattern, without a comma
    // after it or with nothing before the comma is returned unchanged.
    const auto at = name.rfind("(hw:");
    if (at == std::string::npos) {
        return name;
    }
    const auto start = at + 4;
    const auto comma = name.find(',', start);
    if (comma == std::string::npos || comma == start) {
        return name;
    }
    return name.substr(0, start) + "*" + name.substr(comma);
}

namespace {

// Both forms are kept because two cards of the same model can share one stable name. Entries are
// neither merged nor sorted, so positions still match the deviceId values.
std::vector<SoundDeviceEntry> StableEntries(const std::vector<std::string>& names) {
    std::vector<SoundDeviceEntry> out;
    for (const auto& n : names) {
        out.push_back({StableDeviceName(n), n});
    }
    return out;
}

}  // namespace

std::vector<SoundDeviceEntry> PortAudioDevice::InputDevices() {
    return StableEntries(InputDeviceNames());
}

std::vector<SoundDeviceEntry> PortAudioDevice::OutputDevices() {
    return StableEntries(OutputDeviceNames());
}

int PortAudioDevice::ResolveDevice(int deviceId, bool input) {
    // Any negative id asks for the system default, which PortAudio already gives as its own index,
    // so the position mapping below is skipped.
    if (deviceId < 0) {
        const int d = input ? Pa_GetDefaultInputDevice() : Pa_GetDefaultOutputDevice();
        if (d == paNoDevice) {
            lastError_ = input ? "no sound input device found" : "no sound output device found";
            return -1;
        }
        return d;
    }
    // With an input list of {1, 2}, deviceId 1 gives PortAudio device 2 and deviceId 2 is refused.
    // An empty list refuses every position.
    const std::vector<int> indices = DeviceIndices(input);
    if (static_cast<std::size_t>(deviceId) >= indices.size()) {
        lastError_ = "the chosen sound device no longer exists";
        return -1;
    }
    return indices[static_cast<std::size_t>(deviceId)];
}

int PortAudioDevice::ChooseRate(int paDevice, bool input, int sampleRate) {
    // Keep these parameters the same as in OpenStream; otherwise the rate is tested for a format
    // other than the one that gets opened.
    PaStreamParameters params{};
    params.device = paDevice;
    params.channelCount = 1;
    params.sampleFormat = paInt16;
    const PaDeviceInfo* info = Pa_GetDeviceInfo(paDevice);
    params.suggestedLatency =
        info != nullptr ? (input ? info->defaultHighInputLatency : info->defaultHighOutputLatency)
                        : 0.1;
    auto supported = [&](int rate) {
        return Pa_IsFormatSupported(input ? &params : nullptr, input ? nullptr : &params, rate) ==
               paFormatIsSupported;
    };
    // A forced rate is final: if the device refuses it, the result is 0 and no other rate is
    // tried.
    if (options_.deviceRate > 0) {
        return supported(options_.deviceRate) ? options_.deviceRate : 0;
    }
    if (supported(sampleRate)) {
        return sampleRate;
    }
    // The device's own default comes first, then the fixed list in this order. If 11025 is refused
    // and the default is 44100, then 44100 is tried before 48000. A rate that appears twice only
    // costs a second test.
    std::vector<int> candidates;
    if (info != nullptr && info->defaultSampleRate > 0) {
        candidates.push_back(static_cast<int>(std::lround(info->defaultSampleRate)));
    }
    for (int r : {48000, 44100, 22050, 16000, 32000, 96000, 8000}) {
        candidates.push_back(r);
    }
    for (int r : candidates) {
        if (supported(r)) {
            return r;
        }
    }
    return 0;
}

// PortAudio takes plain function pointers, so these static functions get the object back from
// `self`, the `this` that OpenStream passed in. Returning paContinue keeps the stream running
// until it is stopped from outside.
struct PortAudioCallbacks {
    static int Capture(const void* input, void*, unsigned long frames,
                       const PaStreamCallbackTimeInfo*, PaStreamCallbackFlags, void* self) {
        if (input != nullptr) {
            static_cast<PortAudioDevice*>(self)->OnCaptured(static_cast<const std::int16_t*>(input),
                                                            frames);
        }
        return paContinue;
    }
    static int Playback(const void*, void* output, unsigned long frames,
                        const PaStreamCallbackTimeInfo*, PaStreamCallbackFlags, void* self) {
        static_cast<PortAudioDevice*>(self)->FillPlayback(static_cast<std::int16_t*>(output),
                                                          frames);
        return paContinue;
    }
};

// Opens without starting. The stream travels as void* so that the header does not need
// portaudio.h.
void* PortAudioDevice::OpenStream(int paDevice, bool input, int rate,
                                  unsigned long framesPerBuffer) {
    PaStreamParameters params{};
    params.device = paDevice;
    params.channelCount = 1;
    params.sampleFormat = paInt16;
    const PaDeviceInfo* info = Pa_GetDeviceInfo(paDevice);
    params.suggestedLatency =
        info != nullptr ? (input ? info->defaultHighInputLatency : info->defaultHighOutputLatency)
                        : 0.1;
    PaStream* stream = nullptr;
    // The unused direction is null, so capture and playback are two separate streams that can run
    // at different rates.
    const PaError err = Pa_OpenStream(
        &stream, input ? &params : nullptr, input ? nullptr : &params, rate, framesPerBuffer,
        paClipOff, input ? &PortAudioCallbacks::Capture : &PortAudioCallbacks::Playback, this);
    if (err != paNoError) {
        lastError_ = Pa_GetErrorText(err);
        return nullptr;
    }
    return stream;
}

void* PortAudioDevice::StartStream(int paDevice, bool input, int rate, int sampleRate,
                                   std::size_t blockFrames) {
    // Without conversion the device delivers whole blocks; with it, whatever suits the device.
    const auto frames =
        rate == sampleRate ? static_cast<unsigned long>(blockFrames) : paFramesPerBufferUnspecified;
    void* stream = OpenStream(paDevice, input, rate, frames);
    if (stream == nullptr) {
        return nullptr;
    }
    // A stream that opened but will not start has to be closed here, because the caller receives
    // null and has no handle to close.
    const PaError err = Pa_StartStream(static_cast<PaStream*>(stream));
    if (err != paNoError) {
        lastError_ = Pa_GetErrorText(err);
        Pa_CloseStream(static_cast<PaStream*>(stream));
        return nullptr;
    }
    return stream;
}

bool PortAudioDevice::OnStartCapture(int deviceId, int sampleRate) {
    if (!initialised_) {
        return false;
    }
    StderrMute mute;
    const int paDevice = ResolveDevice(deviceId, true);
    if (paDevice < 0) {
        return false;
    }
    const int rate = ChooseRate(paDevice, true, sampleRate);
    if (rate <= 0) {
        lastError_ = "the sound input device accepts no usable sample rate";
        return false;
    }
    // The converter must be settled before StartStream, since callbacks can arrive before that
    // call returns. Capture converts from device to program: a 48000 device and an 11025 program
    // give Open(48000, 11025).
    if (rate != sampleRate && !captureConverter_.Open(rate, sampleRate)) {
        lastError_ = "sample-rate conversion could not be set up";
        return false;
    }
    // Closes a converter left open by an earlier start at another rate; OnCaptured would otherwise
    // convert samples that already have the right rate.
    if (rate == sampleRate) {
        captureConverter_.Close();
    }
    captureStream_ = StartStream(paDevice, true, rate, sampleRate, kCaptureBlockSamples);
    if (captureStream_ == nullptr) {
        return false;
    }
    captureRate_ = rate;
    return true;
}

void PortAudioDevice::OnStopCapture() {
    if (captureStream_ == nullptr) {
        return;
    }
    StderrMute mute;
    // Aborting does not wait for pending buffers, and a capture stream has no output to play to
    // its end.
    Pa_AbortStream(static_cast<PaStream*>(captureStream_));
    Pa_CloseStream(static_cast<PaStream*>(captureStream_));
    captureStream_ = nullptr;
    captureRate_ = 0;
}

bool PortAudioDevice::OnOpenPlayback(int deviceId, int sampleRate) {
    if (!initialised_) {
        return false;
    }
    StderrMute mute;
    const int paDevice = ResolveDevice(deviceId, false);
    if (paDevice < 0) {
        return false;
    }
    const int rate = ChooseRate(paDevice, false, sampleRate);
    if (rate <= 0) {
        lastError_ = "the sound output device accepts no usable sample rate";
        return false;
    }
    if (rate != sampleRate) {
        // The reverse of capture: from the program's rate to the device's rate.
        if (!playbackConverter_.Open(sampleRate, rate)) {
            lastError_ = "sample-rate conversion could not be set up";
            return false;
        }
    } else {
        playbackConverter_.Close();
    }
    // Samples left over from an earlier stream would be heard first in the new one. The reset
    // comes before StartStream because the callback uses these fields from then on.
    fifoStart_ = 0;
    fifoCount_ = 0;
    playbackStream_ = StartStream(paDevice, false, rate, sampleRate, kPlaybackBlockSamples);
    if (playbackStream_ == nullptr) {
        return false;
    }
    playbackRate_ = rate;
    return true;
}

void PortAudioDevice::OnClosePlayback() {
    if (playbackStream_ == nullptr) {
        return;
    }
    StderrMute mute;
    // Stopping (not aborting) lets what is already buffered reach the air.
    Pa_StopStream(static_cast<PaStream*>(playbackStream_));
    Pa_CloseStream(static_cast<PaStream*>(playbackStream_));
    playbackStream_ = nullptr;
    playbackRate_ = 0;
}

bool PortAudioDevice::DeviceLost() const {
    for (void* stream : {captureStream_, playbackStream_}) {
        // Pa_IsStreamActive gives 1 for a running stream, 0 for a stopped one and a negative value
        // for an error, so both of the latter count as lost. A direction that is not open is
        // skipped.
        if (stream != nullptr && Pa_IsStreamActive(static_cast<PaStream*>(stream)) != 1) {
            return true;
        }
    }
    return false;
}

// Differs from OnClosePlayback in dropping the buffered output, so the sound ends at once instead
// of playing out.
void PortAudioDevice::OnAbortPlayback() {
    if (playbackStream_ == nullptr) {
        return;
    }
    StderrMute mute;
    Pa_AbortStream(static_cast<PaStream*>(playbackStream_));
    Pa_CloseStream(static_cast<PaStream*>(playbackStream_));
    playbackStream_ = nullptr;
    playbackRate_ = 0;
}

void PortAudioDevice::OnCaptured(const std::int16_t* samples, std::size_t count) {
    if (!captureConverter_.IsOpen()) {
        PushCaptureSamples(samples, count);
        return;
    }
    captureConverter_.Convert(samples, count, [this](const std::int16_t* out, std::size_t n) {
        PushCaptureSamples(out, n);
    });
}

// Fills exactly `count` samples. With a converter, fixed pulls of program samples are converted
// into the FIFO, and whatever this callback does not need waits there for the next one.
void PortAudioDevice::FillPlayback(std::int16_t* out, std::size_t count) {
    if (!playbackConverter_.IsOpen()) {
        PullPlaybackSamples(out, count);
        return;
    }
    constexpr std::size_t kPull = 256;
    constexpr std::size_t kPiece = 4096;  // leaves room in the FIFO for one pull's output
    const std::size_t cap = playbackFifo_.size();
    while (count > 0) {
        // A large request is served in parts: 5000 frames become 4096 and then 904. Before a pull
        // the FIFO holds at most 4095 samples, which leaves at least 12289 free places for the
        // output of 256 input samples.
        const std::size_t piece = std::min(count, kPiece);
        while (fifoCount_ < piece) {
            std::array<std::int16_t, kPull> in{};
            PullPlaybackSamples(in.data(), kPull);
            playbackConverter_.Convert(
                in.data(), kPull, [this, cap](const std::int16_t* s, std::size_t n) {
                    // The write position wraps around: with fifoStart_ at 16380 and 10 samples
                    // stored, the next one goes to index 6. The test against `cap` keeps unread
                    // samples from being overwritten.
                    for (std::size_t i = 0; i < n && fifoCount_ < cap; ++i) {
                        playbackFifo_[(fifoStart_ + fifoCount_) % cap] = s[i];
                        ++fifoCount_;
                    }
                });
        }
        for (std::size_t i = 0; i < piece; ++i) {
            out[i] = playbackFifo_[fifoStart_];
            fifoStart_ = (fifoStart_ + 1) % cap;
        }
        fifoCount_ -= piece;
        out += piece;
        count -= piece;
    }
}

}  // namespace varkona
