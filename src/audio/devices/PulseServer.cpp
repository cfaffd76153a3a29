/*
 * Offers blocking calls on top of PulseAudio's asynchronous API. A threaded mainloop runs the
 * callbacks on its own thread; a public call locks the loop, starts an operation, sleeps in Await
 * until a callback signals, and reads the answer from a wait struct on its own stack. Queries and
 * changes go through Connect first, which reuses a ready context or builds a new one, so a lost
 * server is tried again at the next call. The loop lock guards context_ and must be held while it
 * is used.
 */
#include "audio/devices/PulseServer.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <cstring>

namespace varkona {

namespace {

// Lives on the stack of the waiting call, and the callback writes to it through its user pointer.
// It must therefore outlive the operation, which Await ensures by finishing or cancelling it. The
// other wait structs work the same way.
struct SuccessWait {
    pa_threaded_mainloop* loop;
    bool success = false;
};

struct ListWait {
    pa_threaded_mainloop* loop;
    std::vector<PulseNode> nodes;
};

struct NameWait {
    pa_threaded_mainloop* loop;
    std::string source;
    std::string sink;
};

// A template because PulseAudio's source and sink infos are separate types that share the field
// names used here. Everything is copied, since the info is valid only during the callback.
template <typename Info>
PulseNode NodeFrom(const Info& info) {
    PulseNode n;
    n.index = info.index;
    n.name = info.name != nullptr ? info.name : "";
    n.description = info.description != nullptr ? info.description : n.name;
    n.channels = info.channel_map.channels;
    // One number stands for all channels: 65536 on the left and 32768 on the right give 49152.
    n.volume = pa_cvolume_avg(&info.volume);
    n.mute = info.mute != 0;
    for (std::uint32_t i = 0; i < info.n_ports; ++i) {
        const auto* port = info.ports[i];
        n.ports.push_back({port->name, port->description != nullptr ? port->description : ""});
    }
    if (info.active_port != nullptr) {
        n.activePort = info.active_port->name;
    }
    return n;
}

pa_cvolume Volume(int channels, std::uint32_t volume) {
    pa_cvolume v;
    // pa_cvolume_set rejects a channel count outside 1 to PA_CHANNELS_MAX and would leave `v`
    // unset, so a count of 0 is raised to 1.
    pa_cvolume_set(&v, static_cast<unsigned>(std::clamp(channels, 1, int{PA_CHANNELS_MAX})),
                   std::min<std::uint32_t>(volume, PA_VOLUME_MAX));
    return v;
}

}  // namespace

// These run on the mainloop thread with the loop lock already held, so they take no lock
// themselves. Each signal wakes a waiter, which then checks the state again.
struct PulseServerCallbacks {
    static void ContextState(pa_context*, void* loop) {
        pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
    }
    static void Success(pa_context*, int success, void* user) {
        auto* w = static_cast<SuccessWait*>(user);
        w->success = success != 0;
        pa_threaded_mainloop_signal(w->loop, 0);
    }
    static void SourceInfo(pa_context*, const pa_source_info* info, int eol, void* user) {
        auto* w = static_cast<ListWait*>(user);
        // The list callback comes once per entry and a last time with a nonzero `eol`: positive at
        // the end, negative on an error. Both wake the waiter; only entries are stored.
        if (eol != 0 || info == nullptr) {
            pa_threaded_mainloop_signal(w->loop, 0);
            return;
        }
        PulseNode n = NodeFrom(*info);
        // Set here and not in NodeFrom, because only source infos carry monitor_of_sink.
        // PA_INVALID_INDEX marks a source that is not a sink's monitor.
        n.monitor = info->monitor_of_sink != PA_INVALID_INDEX;
        w->nodes.push_back(std::move(n));
    }
    static void SinkInfo(pa_context*, const pa_sink_info* info, int eol, void* user) {
        auto* w = static_cast<ListWait*>(user);
        if (eol != 0 || info == nullptr) {
            pa_threaded_mainloop_signal(w->loop, 0);
            return;
        }
        w->nodes.push_back(NodeFrom(*info));
    }
    static void ServerInfo(pa_context*, const pa_server_info* info, void* user) {
        auto* w = static_cast<NameWait*>(user);
        // A null info means the query failed, and both names then stay empty.
        if (info != nullptr) {
            w->source = info->default_source_name != nullptr ? info->default_source_name : "";
            w->sink = info->default_sink_name != nullptr ? info->default_sink_name : "";
        }
        pa_threaded_mainloop_signal(w->loop, 0);
    }
};

PulseServer::PulseServer(std::string applicationName)
    : applicationName_(std::move(applicationName)) {
    loop_ = pa_threaded_mainloop_new();
    if (loop_ == nullptr || pa_threaded_mainloop_start(loop_) < 0) {
        lastError_ = "the sound server library could not start";
        // From here on a null loop_ marks an object that cannot work. Connect and Connected test
        // it before locking, and the destructor returns early.
        if (loop_ != nullptr) {
            pa_threaded_mainloop_free(loop_);
            loop_ = nullptr;
        }
    }
}

PulseServer::~PulseServer() {
    if (loop_ == nullptr) {
        return;
    }
    Lock();
    Disconnect();
    // The lock must be released before stopping, because the stop waits for the mainloop thread,
    // which needs the lock to finish.
    Unlock();
    pa_threaded_mainloop_stop(loop_);
    pa_threaded_mainloop_free(loop_);
}

void PulseServer::Lock() const {
    pa_threaded_mainloop_lock(loop_);
}

void PulseServer::Unlock() const {
    pa_threaded_mainloop_unlock(loop_);
}

// Call with the loop locked. The state callback is removed first so that the disconnect does not
// trigger it. With no context this does nothing.
void PulseServer::Disconnect() {
    if (context_ != nullptr) {
        pa_context_set_state_callback(context_, nullptr, nullptr);
        pa_context_disconnect(context_);
        pa_context_unref(context_);
        context_ = nullptr;
    }
}

bool PulseServer::Connected() const {
    if (loop_ == nullptr) {
        return false;
    }
    Lock();
    const bool ok = context_ != nullptr && pa_context_get_state(context_) == PA_CONTEXT_READY;
    Unlock();
    return ok;
}

bool PulseServer::Connect() {
    if (loop_ == nullptr) {
        return false;
    }
    Lock();
    if (context_ != nullptr && pa_context_get_state(context_) == PA_CONTEXT_READY) {
        Unlock();
        return true;
    }
    // A context that has failed or ended cannot be connected again, so it is dropped and a new one
    // is made.
    Disconnect();
    pa_proplist* props = pa_proplist_new();
    pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, applicationName_.c_str());
    pa_proplist_sets(props, PA_PROP_APPLICATION_ID, "varkona");
    pa_proplist_sets(props, PA_PROP_MEDIA_ROLE, "phone");
    context_ = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(loop_),
                                            applicationName_.c_str(), props);
    pa_proplist_free(props);
    if (context_ == nullptr) {
        lastError_ = "the sound server library could not start";
        Unlock();
        return false;
    }
    pa_context_set_state_callback(context_, &PulseServerCallbacks::ContextState, loop_);
    // NOAUTOSPAWN makes this fail when no server is running instead of launching one.
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        // The error text has to be read before Disconnect, which releases the context it comes
        // from.
        lastError_ = std::string("no sound server: ") + pa_strerror(pa_context_errno(context_));
        Disconnect();
        Unlock();
        return false;
    }
    // The state is read before each wait, so a change that has already happened is not missed.
    // Waiting releases the lock while asleep, and the intermediate connection states just go round
    // the loop again.
    for (;;) {
        const pa_context_state_t state = pa_context_get_state(context_);
        if (state == PA_CONTEXT_READY) {
            break;
        }
        if (!PA_CONTEXT_IS_GOOD(state)) {
            lastError_ = std::string("no sound server: ") + pa_strerror(pa_context_errno(context_));
            Disconnect();
            Unlock();
            return false;
        }
        pa_threaded_mainloop_wait(loop_);
    }
    Unlock();
    return true;
}

// Call with the loop locked; it takes over the reference to `op`. True means only that the
// operation completed: whether the server accepted a change is in SuccessWait::success.
bool PulseServer::Await(pa_operation* op) {
    // A null operation means the request could not even be sent.
    if (op == nullptr) {
        if (context_ != nullptr) {
            lastError_ = pa_strerror(pa_context_errno(context_));
        }
        return false;
    }
    while (pa_operation_get_state(op) == PA_OPERATION_RUNNING) {
        // If the connection dies, no answer will come; the signal from ContextState is what wakes
        // this loop. Cancelling keeps the callback from writing to the caller's wait struct after
        // it is gone.
        if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context_))) {
            pa_operation_cancel(op);
            break;
        }
        pa_threaded_mainloop_wait(loop_);
    }
    const bool done = pa_operation_get_state(op) == PA_OPERATION_DONE;
    pa_operation_unref(op);
    return done;
}

// Monitors move to the end without changing the order inside either group: monitor A, mic, monitor
// B, line becomes mic, line, monitor A, monitor B.
std::vector<PulseNode> PulseServer::List(bool sources) {
    if (!Connect()) {
        return {};
    }
    Lock();
    ListWait w{loop_, {}};
    const bool ok = Await(
        sources ? pa_context_get_source_info_list(context_, &PulseServerCallbacks::SourceInfo, &w)
                : pa_context_get_sink_info_list(context_, &PulseServerCallbacks::SinkInfo, &w));
    Unlock();
    // After a failure, entries that had already arrived are thrown away, so callers see a whole
    // list or an empty one.
    if (!ok) {
        return {};
    }
    // The cards' own inputs first, then the monitors of the outputs.
    std::stable_partition(w.nodes.begin(), w.nodes.end(),
                          [](const PulseNode& n) { return !n.monitor; });
    // `w.nodes` is a member of a local and not a local itself, so it would be copied without
    // std::move.
    return std::move(w.nodes);
}

std::vector<PulseNode> PulseServer::Sources() {
    return List(true);
}

std::vector<PulseNode> PulseServer::Sinks() {
    return List(false);
}

// Fetches the list anew for each lookup, so the node has the server's current values. The name
// must match exactly, and a failed connection also gives nullopt.
std::optional<PulseNode> PulseServer::Source(const std::string& name) {
    for (auto& n : Sources()) {
        if (n.name == name) {
            return n;
        }
    }
    return std::nullopt;
}

std::optional<PulseNode> PulseServer::Sink(const std::string& name) {
    for (auto& n : Sinks()) {
        if (n.name == name) {
            return n;
        }
    }
    return std::nullopt;
}

std::string PulseServer::DefaultName(bool source) {
    if (!Connect()) {
        return {};
    }
    Lock();
    NameWait w{loop_, {}, {}};
    // The result needs no check: if the query fails, the names in `w` are still empty, the same
    // answer as without a connection.
    Await(pa_context_get_server_info(context_, &PulseServerCallbacks::ServerInfo, &w));
    Unlock();
    return source ? w.source : w.sink;
}

std::string PulseServer::DefaultSourceName() {
    return DefaultName(true);
}

std::string PulseServer::DefaultSinkName() {
    return DefaultName(false);
}

// Forms the rest of a setter's body, including its returns, so it must come last there. `w` is
// declared before `call` is expanded, which lets the argument use &w. Both results count: the
// operation must complete and the server must report success.
#define VARKONA_PULSE_SET(call)    \
    if (!Connect()) {              \
        return false;              \
    }                              \
    Lock();                        \
    SuccessWait w{loop_};          \
    const bool done = Await(call); \
    Unlock();                      \
    return done && w.success

bool PulseServer::SetSinkVolume(const std::string& name, int channels, std::uint32_t volume) {
    const pa_cvolume v = Volume(channels, volume);
    VARKONA_PULSE_SET(pa_context_set_sink_volume_by_name(context_, name.c_str(), &v,
                                                         &PulseServerCallbacks::Success, &w));
}

bool PulseServer::SetSourceVolume(const std::string& name, int channels, std::uint32_t volume) {
    const pa_cvolume v = Volume(channels, volume);
    VARKONA_PULSE_SET(pa_context_set_source_volume_by_name(context_, name.c_str(), &v,
                                                           &PulseServerCallbacks::Success, &w));
}

bool PulseServer::SetSinkMute(const std::string& name, bool mute) {
    VARKONA_PULSE_SET(pa_context_set_sink_mute_by_name(context_, name.c_str(), mute ? 1 : 0,
                                                       &PulseServerCallbacks::Success, &w));
}

bool PulseServer::SetSourceMute(const std::string& name, bool mute) {
    VARKONA_PULSE_SET(pa_context_set_source_mute_by_name(context_, name.c_str(), mute ? 1 : 0,
                                                         &PulseServerCallbacks::Success, &w));
}

bool PulseServer::SetSourcePort(const std::string& name, const std::string& port) {
    VARKONA_PULSE_SET(pa_context_set_source_port_by_name(context_, name.c_str(), port.c_str(),
                                                         &PulseServerCallbacks::Success, &w));
}

// Streams are addressed by index, not by name as sinks and sources are. In PulseAudio a sink input
// is a playback stream, and a source output, used below, is a recording stream.
bool PulseServer::SetSinkInputVolume(std::uint32_t index, int channels, std::uint32_t volume) {
    const pa_cvolume v = Volume(channels, volume);
    VARKONA_PULSE_SET(
        pa_context_set_sink_input_volume(context_, index, &v, &PulseServerCallbacks::Success, &w));
}

bool PulseServer::SetSourceOutputVolume(std::uint32_t index, int channels, std::uint32_t volume) {
    const pa_cvolume v = Volume(channels, volume);
    VARKONA_PULSE_SET(pa_context_set_source_output_volume(context_, index, &v,
                                                          &PulseServerCallbacks::Success, &w));
}

#undef VARKONA_PULSE_SET

}  // namespace varkona
