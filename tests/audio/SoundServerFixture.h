// Helpers for tests against the real sound server that
// scripts/services.d/pulseaudio.sh starts: whether it runs, null sinks of a
// test's own that it can load, unload and reload, and where a captured tone
// stands in the spectrum.
#pragma once

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "spectrum/SpectrumAnalyser.h"

namespace varkona {

// Skips when run by hand without a server; fails when the test scripts
// started the services (VARKONA_TEST_SERVICES) and the sound server is not
// among them, so a broken server never passes as skipped tests.
#define VARKONA_REQUIRE_SOUND_SERVER()                                                             \
    do {                                                                                           \
        if (std::getenv("VARKONA_SOUND_SERVER") == nullptr) {                                      \
            if (std::getenv("VARKONA_TEST_SERVICES") != nullptr) {                                 \
                FAIL() << "the sound server did not start (see scripts/services.d/pulseaudio.sh)"; \
            }                                                                                      \
            GTEST_SKIP() << "no sound server (start it with scripts/services.d/pulseaudio.sh)";    \
        }                                                                                          \
    } while (false)

// The same tests against PipeWire's PulseAudio service, which
// scripts/services.d/pipewire.sh starts beside PulseAudio.
#define VARKONA_REQUIRE_PIPEWIRE()                                                        \
    do {                                                                                  \
        if (std::getenv("VARKONA_PIPEWIRE_SERVER") == nullptr) {                          \
            if (std::getenv("VARKONA_TEST_SERVICES") != nullptr) {                        \
                FAIL() << "PipeWire did not start (see scripts/services.d/pipewire.sh)";  \
            }                                                                             \
            GTEST_SKIP() << "no PipeWire (start it with scripts/services.d/pipewire.sh)"; \
        }                                                                                 \
    } while (false)

// Points this process (libpulse and pactl alike) at PipeWire while it lives,
// when `pipewire` is set and PipeWire runs; else changes nothing. Declare it
// before the sinks so they are unloaded from the same server.
class UseSoundServer {
public:
    explicit UseSoundServer(bool pipewire) {
        const char* address = pipewire ? std::getenv("VARKONA_PIPEWIRE_SERVER") : nullptr;
        if (address == nullptr) {
            return;
        }
        if (const char* old = std::getenv("PULSE_SERVER")) {
            saved_ = old;
            hadOld_ = true;
        }
        setenv("PULSE_SERVER", address, 1);
        active_ = true;
    }
    ~UseSoundServer() {
        if (!active_) {
            return;
        }
        if (hadOld_) {
            setenv("PULSE_SERVER", saved_.c_str(), 1);
        } else {
            unsetenv("PULSE_SERVER");
        }
    }
    UseSoundServer(const UseSoundServer&) = delete;
    UseSoundServer& operator=(const UseSoundServer&) = delete;

private:
    std::string saved_;
    bool hadOld_ = false;
    bool active_ = false;
};

// Runs a shell command and returns its first output line.
inline std::string RunLine(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char line[256] = {};
        if (std::fgets(line, sizeof line, p) != nullptr) {
            out = line;
            while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) {
                out.pop_back();
            }
        }
        pclose(p);
    }
    return out;
}

// A null sink ("card") of the test's own with a description, at 11025 Hz mono.
// A silent keeper stream runs while it is loaded: an idle null sink would
// otherwise deliver its monitor's audio in 2 s steps.
class NullSinkCard {
public:
    NullSinkCard(std::string name, std::string description)
        : name_(std::move(name)), description_(std::move(description)) {}
    ~NullSinkCard() { Unload(); }
    NullSinkCard(const NullSinkCard&) = delete;
    NullSinkCard& operator=(const NullSinkCard&) = delete;

    const std::string& Name() const { return name_; }
    std::string Monitor() const { return name_ + ".monitor"; }

    // Loads the sink and starts its keeper. A new null sink's monitor delivers
    // its first audio only after one 2 s period; `warmUp` waits that out.
    bool Load(bool warmUp = true) {
        // Single quotes around the property list: both PulseAudio and
        // PipeWire's PulseAudio service take a description with spaces so.
        const std::string line = RunLine(
            "pactl load-module module-null-sink sink_name=" + name_ +
            " rate=11025 channels=1 format=s16le \"sink_properties='device.description=\\\"" +
            description_ + "\\\"'\" 2>/dev/null");
        module_ = line.empty() ? -1 : std::atoi(line.c_str());
        if (module_ < 0) {
            return false;
        }
        std::string device = "--device=" + name_;
        const char* argv[] = {
            "pacat",          "--playback",        "--raw",        "--rate=11025", "--channels=1",
            "--format=s16le", "--latency-msec=20", device.c_str(), "/dev/zero",    nullptr};
        if (posix_spawnp(&keeper_, "pacat", nullptr, nullptr, const_cast<char**>(argv), environ) !=
            0) {
            keeper_ = -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(warmUp ? 2300 : 100));
        return true;
    }

    void Unload() {
        if (module_ >= 0) {
            [[maybe_unused]] const int rc = std::system(
                ("pactl unload-module " + std::to_string(module_) + " 2>/dev/null").c_str());
            module_ = -1;
        }
        if (keeper_ > 0) {
            kill(keeper_, SIGTERM);
            waitpid(keeper_, nullptr, 0);
            keeper_ = -1;
        }
    }

private:
    std::string name_;
    std::string description_;
    int module_ = -1;
    pid_t keeper_ = -1;
};

// A name no other test process uses.
inline std::string UniqueSinkName(const char* tag) {
    static int counter = 0;
    return std::string("vk_") + tag + "_" + std::to_string(::getpid()) + "_" +
           std::to_string(++counter);
}

// The strongest spectrum bin over `audio`, summed frame by frame.
inline int LoudestBin(const std::vector<std::int16_t>& audio) {
    SpectrumAnalyser analyser;
    std::vector<float> sum(kSpectrumBins, 0.0f);
    for (std::size_t i = 0; i + 512 <= audio.size(); i += 512) {
        if (analyser.Collect(std::span(audio).subspan(i, 512))) {
            const auto& line = analyser.ComputeLevelLine(kFftWindowHann);
            for (int k = 0; k < kSpectrumBins; ++k) {
                sum[static_cast<std::size_t>(k)] += line[static_cast<std::size_t>(k)];
            }
            analyser.ClearReady();
        }
    }
    return static_cast<int>(std::max_element(sum.begin(), sum.end()) - sum.begin());
}

}  // namespace varkona
