#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct pa_threaded_mainloop;
struct pa_context;
struct pa_operation;

namespace varkona {

// A port of a card's source or sink ("analog-input-mic", "Microphone").
struct PulsePort {
    std::string name;
    std::string description;
};

// A source (input) or sink (output) of the sound server.
struct PulseNode {
    std::uint32_t index = 0;
    std::string name;         // stable: "alsa_input.usb-...analog-stereo"
    std::string description;  // for people: "USB Audio CODEC Analog Stereo"
    int channels = 0;
    bool monitor = false;  // a sink's monitor source
    std::vector<PulsePort> ports;
    std::string activePort;
    std::uint32_t volume = 0;  // average over the channels, 0x10000 = 100 %
    bool mute = false;
};

// A connection to the sound server (PulseAudio, or PipeWire's PulseAudio
// service) with its own event thread. Queries and settings wait for the
// server's answer. Never starts a server itself.
class PulseServer {
public:
    explicit PulseServer(std::string applicationName = "Varkona");
    ~PulseServer();
    PulseServer(const PulseServer&) = delete;
    PulseServer& operator=(const PulseServer&) = delete;

    // Connects when not connected (again after the server went away).
    // False when no server answers.
    bool Connect();
    bool Connected() const;
    std::string LastError() const { return lastError_; }

    // Sources (monitors last) and sinks, as the server lists them now.
    std::vector<PulseNode> Sources();
    std::vector<PulseNode> Sinks();
    std::optional<PulseNode> Source(const std::string& name);
    std::optional<PulseNode> Sink(const std::string& name);
    // The server's default source and sink names.
    std::string DefaultSourceName();
    std::string DefaultSinkName();

    // Volumes are set on every channel; 0x10000 is 100 %.
    bool SetSinkVolume(const std::string& name, int channels, std::uint32_t volume);
    bool SetSourceVolume(const std::string& name, int channels, std::uint32_t volume);
    bool SetSinkMute(const std::string& name, bool mute);
    bool SetSourceMute(const std::string& name, bool mute);
    bool SetSourcePort(const std::string& name, const std::string& port);
    // A playback stream's (sink input's) and a capture stream's (source
    // output's) own volume.
    bool SetSinkInputVolume(std::uint32_t index, int channels, std::uint32_t volume);
    bool SetSourceOutputVolume(std::uint32_t index, int channels, std::uint32_t volume);

    // For the devices that run streams on this connection: hold the lock
    // around every call into the server's library.
    pa_threaded_mainloop* Loop() const { return loop_; }
    pa_context* Context() const { return context_; }
    void Lock() const;
    void Unlock() const;
    // Waits (lock held) until the operation finished or the connection died;
    // unrefs it. False when it did not complete.
    bool Await(pa_operation* op);

private:
    friend struct PulseServerCallbacks;
    std::vector<PulseNode> List(bool sources);
    std::string DefaultName(bool source);
    void Disconnect();

    std::string applicationName_;
    std::string lastError_;
    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
};

}  // namespace varkona
