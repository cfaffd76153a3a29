/*
 * Drives one radio through a Hamlib handle that is kept only between a successful Open and the
 * next Close. Open creates and configures the handle, and the two setters then work on it. Return
 * codes from configuring, opening and setting pass through Check, which turns a failure into the
 * text LastError returns.
 */
#include "HamlibRig.h"

#include <hamlib/rig.h>

#include "rig/HamlibDial.h"

namespace varkona::kamrig {

HamlibRig::HamlibRig(KamrigSettings settings) : settings_(std::move(settings)) {
    UseCNumericLocaleForHamlib();
    rig_set_debug(RIG_DEBUG_NONE);
}

HamlibRig::~HamlibRig() {
    Close();
}

bool HamlibRig::Check(int rc, const char* what) {
    if (rc == RIG_OK) {
        return true;
    }
    error_ = std::string(what) + ": " + rigerror(rc);
    return false;
}

bool HamlibRig::Open() {
    Close();
    RIG* rig = rig_init(static_cast<rig_model_t>(settings_.model));
    if (rig == nullptr) {
        error_ = "Hamlib knows no rig model " + std::to_string(settings_.model);
        return false;
    }
    auto conf = [&](const char* name, const std::string& value) {
        // A parameter the chosen model does not know counts as set, so the same settings serve
        // models that have no serial speed, for example.
        const token_t token = rig_token_lookup(rig, name);
        return token == RIG_CONF_END || Check(rig_set_conf(rig, token, value.c_str()), name);
    };
    bool ok = conf("rig_pathname", settings_.device);
    if (ok && settings_.speed > 0) {
        ok = conf("serial_speed", std::to_string(settings_.speed));
    }
    if (ok && !settings_.pttType.empty()) {
        ok = conf("ptt_type", settings_.pttType);
    }
    if (ok) {
        ok = Check(rig_open(rig), ("opening " + settings_.device).c_str());
    }
    if (!ok) {
        rig_cleanup(rig);
        return false;
    }
    // Set only after rig_open succeeded, so a non-null rig_ means an open radio.
    rig_ = rig;
    return true;
}

void HamlibRig::Close() {
    if (rig_ != nullptr) {
        // rig_cleanup frees the handle, so the connection has to be closed first.
        rig_close(rig_);
        rig_cleanup(rig_);
        rig_ = nullptr;
    }
}

bool HamlibRig::SetFrequency(double hertz) {
    return rig_ != nullptr && Check(rig_set_freq(rig_, RIG_VFO_CURR, hertz), "setting frequency");
}

bool HamlibRig::SetPtt(bool on) {
    return rig_ != nullptr &&
           Check(rig_set_ptt(rig_, RIG_VFO_CURR, on ? RIG_PTT_ON : RIG_PTT_OFF), "setting PTT");
}

}  // namespace varkona::kamrig
