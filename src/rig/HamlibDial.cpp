/*
 * Polls a radio through Hamlib on a worker thread and keeps the last reading for callers to copy.
 * Run opens the rig when it has none, reads frequency and mode, publishes them and waits for the
 * next round; a failure closes the rig, so the next round opens it afresh. Readings go out and the
 * stop request comes in through Shared, guarded by its mutex. Run holds that mutex only to
 * publish, wait and finish, not during its Hamlib calls, so a slow radio does not hold up Latest.
 */
#include "rig/HamlibDial.h"

#include <hamlib/rig.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstring>

namespace varkona {

namespace {

// A radio that does not answer within this is taken as gone (the worker
// never waits on one call much longer, so "no rig" shows within a poll or two).
constexpr const char* kTimeoutMs = "800";

// Hamlib writes to sockets without MSG_NOSIGNAL: a peer that went away must
// fail the write, not end the program. SIGPIPE is blocked on the worker only
// and any pending one is taken after a failure.
void BlockSigpipe() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

// A blocked SIGPIPE stays pending on the thread. The zero timeout takes one that is there and
// returns at once when there is none, which ends the loop.
void DrainSigpipe() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    const timespec zero{0, 0};
    while (sigtimedwait(&set, nullptr, &zero) == SIGPIPE) {
    }
}

bool SetConf(RIG* rig, const char* name, const std::string& value) {
    const token_t token = rig_token_lookup(rig, name);
    // A name the model does not know counts as success, so a rig without that setting can still be
    // opened. Only a refused value is a failure.
    return token == RIG_CONF_END || rig_set_conf(rig, token, value.c_str()) == RIG_OK;
}

}  // namespace

Sideband SidebandOfMode(const std::string& mode) {
    return mode == "LSB" || mode == "PKTLSB" || mode == "ECSSLSB" ? Sideband::Lower
                                                                  : Sideband::Upper;
}

void UseCNumericLocaleForHamlib() {
    const char* now = std::setlocale(LC_NUMERIC, nullptr);
    if (now == nullptr || std::strcmp(now, "C") != 0) {
        std::setlocale(LC_NUMERIC, "C");
    }
}

HamlibDial::HamlibDial(HamlibDialConfig config)
    : config_(std::move(config)), shared_(std::make_shared<Shared>()) {
    // This must come before the thread starts, because Run gets its own copy of the configuration.
    // A pollMs of 50 becomes 200, and 60000 becomes 10000.
    config_.pollMs = std::clamp(config_.pollMs, 200, 10000);
    UseCNumericLocaleForHamlib();
    rig_set_debug(RIG_DEBUG_NONE);
    // Run is static and works on copies, so it touches no member of this object and may outlive
    // it.
    worker_ = std::thread(&HamlibDial::Run, config_, shared_);
}

HamlibDial::~HamlibDial() {
    std::unique_lock lock(shared_->mutex);
    shared_->stop = true;
    shared_->wake.notify_all();
    // Waiting releases the mutex, which the worker needs to see stop and to set finished. Both
    // sides wait on the same condition variable, and their predicates tell the two events apart.
    const bool ended =
        shared_->wake.wait_for(lock, std::chrono::seconds(1), [this] { return shared_->finished; });
    lock.unlock();
    if (ended) {
        // The worker sets finished as its last step, so the join is short. A detached worker keeps
        // Shared alive through its own pointer.
        worker_.join();
    } else {
        worker_.detach();
    }
}

HamlibDialReading HamlibDial::Latest() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->latest;
}

void HamlibDial::Shared::Publish(const HamlibDialReading& r) {
    std::lock_guard lock(mutex);
    // The serial is left out of the comparison because the worker's reading does not maintain it.
    // It is carried over from latest and raised by one, so an unchanged reading leaves it alone
    // and a caller can compare serials to notice a change.
    if (r.connected != latest.connected || r.dialHz != latest.dialHz ||
        r.sideband != latest.sideband || r.mode != latest.mode || r.error != latest.error) {
        const std::uint64_t serial = latest.serial + 1;
        latest = r;
        latest.serial = serial;
    }
}

void HamlibDial::Run(HamlibDialConfig config, const std::shared_ptr<Shared>& shared) {
    BlockSigpipe();
    RIG* rig = nullptr;
    HamlibDialReading reading;
    const auto close = [&] {
        if (rig != nullptr) {
            rig_close(rig);
            rig_cleanup(rig);
            rig = nullptr;
        }
        // Draining after the close also takes a SIGPIPE that closing itself raised.
        DrainSigpipe();
    };
    const auto fail = [&](std::string why) {
        close();
        // Only connected and error change here, so the last known frequency, mode and sideband
        // stay in the published reading.
        reading.connected = false;
        reading.error = std::move(why);
        shared->Publish(reading);
    };
    for (;;) {
        if (rig == nullptr) {
            rig = rig_init(static_cast<rig_model_t>(config.model));
            if (rig == nullptr) {
                fail("Hamlib knows no rig model " + std::to_string(config.model));
            } else if (!SetConf(rig, "rig_pathname", config.port) ||
                       !SetConf(rig, "timeout", kTimeoutMs) || !SetConf(rig, "retry", "0")) {
                fail("Hamlib refuses the port " + config.port);
            } else if (const int rc = rig_open(rig); rc != RIG_OK) {
                // The open failed, so the handle is only freed. Clearing rig keeps the close
                // inside fail from freeing it a second time.
                rig_cleanup(rig);
                rig = nullptr;
                fail(config.port + ": " + rigerror2(rc));
            }
        }
        if (rig != nullptr) {
            freq_t freq = 0;
            rmode_t mode = RIG_MODE_NONE;
            pbwidth_t width = 0;
            int rc = rig_get_freq(rig, RIG_VFO_CURR, &freq);
            if (rc == RIG_OK) {
                rc = rig_get_mode(rig, RIG_VFO_CURR, &mode, &width);
            }
            if (rc != RIG_OK) {
                fail(config.port + ": " + rigerror2(rc));
            } else {
                reading.connected = true;
                reading.error.clear();
                reading.dialHz = freq;
                const char* name = rig_strrmode(mode);
                reading.mode = name != nullptr ? name : "";
                reading.sideband = SidebandOfMode(reading.mode);
                shared->Publish(reading);
            }
        }
        std::unique_lock lock(shared->mutex);
        // This wait is both the pause between polls and the stop check. The predicate is tested
        // before sleeping, so a stop requested during a Hamlib call ends the loop without another
        // pause.
        if (shared->wake.wait_for(lock, std::chrono::milliseconds(config.pollMs),
                                  [&] { return shared->stop; })) {
            break;
        }
    }
    // The rig is closed before finished is set, so a destructor that sees finished knows the radio
    // has been released.
    close();
    std::lock_guard lock(shared->mutex);
    shared->finished = true;
    shared->wake.notify_all();
}

std::vector<std::pair<int, std::string>> HamlibDial::Models() {
    static std::mutex loadMutex;
    std::lock_guard lock(loadMutex);
    rig_set_debug(RIG_DEBUG_NONE);
    rig_load_all_backends();
    std::vector<std::pair<int, std::string>> models;
    rig_list_foreach(
        [](const rig_caps* caps, rig_ptr_t data) {
            auto* out = static_cast<std::vector<std::pair<int, std::string>>*>(data);
            out->emplace_back(static_cast<int>(caps->rig_model),
                              std::string(caps->mfg_name ? caps->mfg_name : "") + " " +
                                  (caps->model_name ? caps->model_name : ""));
            // A nonzero result makes Hamlib go on to the next model; 0 would end the listing.
            return 1;
        },
        &models);
    std::sort(models.begin(), models.end());
    return models;
}

}  // namespace varkona
