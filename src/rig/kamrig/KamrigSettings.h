#pragma once

#include <filesystem>
#include <string>

namespace varkona::kamrig {

// kamrig's own settings, in "kamrig.ini" beside "Varkona.ini" (section "Rig").
struct KamrigSettings {
    int model = 2;                          // Hamlib rig model; 2 = a rigctld daemon
    std::string device = "localhost:4532";  // serial device, or host:port for rigctld
    int speed = 0;                          // serial speed; 0 = the rig's default
    std::string pttType = "RIG";            // RIG, RIGMICDATA, DTR, RTS or NONE

    // $KAMRIG_CONFIG when set, else kamrig.ini in the configuration folder.
    static std::filesystem::path DefaultPath();
    static KamrigSettings Load(const std::filesystem::path& file);
    bool Save(const std::filesystem::path& file) const;
};

}  // namespace varkona::kamrig
