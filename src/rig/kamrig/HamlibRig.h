/*
 * Wraps one Hamlib handle in an owning class that can be opened and closed repeatedly and closes
 * itself on destruction.
 */
#pragma once

#include <string>

#include "KamrigSettings.h"

// Declared here so that includers do not need Hamlib's header; its RIG type is this struct.
struct s_rig;

namespace varkona::kamrig {

// One radio reached through Hamlib.
class HamlibRig {
public:
    explicit HamlibRig(KamrigSettings settings);
    ~HamlibRig();
    HamlibRig(const HamlibRig&) = delete;
    HamlibRig& operator=(const HamlibRig&) = delete;

    bool Open();
    void Close();
    bool IsOpen() const { return rig_ != nullptr; }
    bool SetFrequency(double hertz);
    bool SetPtt(bool on);
    // What went wrong last.
    const std::string& LastError() const { return error_; }

private:
    bool Check(int rc, const char* what);
    KamrigSettings settings_;
    s_rig* rig_ = nullptr;
    std::string error_;
};

}  // namespace varkona::kamrig
