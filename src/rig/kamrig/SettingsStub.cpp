#include <cstdio>
#include <filesystem>

namespace varkona::kamrig {

// kamrig built without Qt: no dialog, the file is edited by hand.
int RunSettingsDialog(int, char**, const std::filesystem::path& file) {
    std::fprintf(stderr,
                 "kamrig: built without its settings dialog; edit %s\n"
                 "  [Rig]\n  Model=2\n  Device=localhost:4532\n  Speed=0\n  PttType=RIG\n",
                 file.c_str());
    return 1;
}

}  // namespace varkona::kamrig
