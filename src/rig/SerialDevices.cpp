#include "rig/SerialDevices.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>

namespace varkona {

namespace fs = std::filesystem;

namespace {

bool StartsWith(const std::string& s, const char* prefix) {
    return s.rfind(prefix, 0) == 0;
}

// A legacy 8250 slot the kernel registers whether or not a UART answers is
// bound to the platform driver "serial8250"; real ports sit on pnp or pci.
bool LegacyPortHasHardware(const fs::path& sysTty) {
    std::error_code ec;
    const auto driver = fs::read_symlink(sysTty / "device" / "driver", ec);
    return !ec && driver.filename() != "serial8250";
}

}  // namespace

std::vector<SerialDeviceEntry> ListSerialDevices(const std::string& devRoot,
                                                 const std::string& sysRoot) {
    std::vector<SerialDeviceEntry> byId;
    std::set<std::string> covered;
    std::error_code ec;
    const fs::path idDir = fs::path(devRoot) / "serial" / "by-id";
    for (const auto& entry : fs::directory_iterator(idDir, ec)) {
        std::error_code ec2;
        auto target = fs::read_symlink(entry.path(), ec2);
        if (ec2) {
            continue;
        }
        if (target.is_relative()) {
            target = (idDir / target).lexically_normal();
        }
        byId.push_back({entry.path().string(), target.string()});
        covered.insert(target.filename().string());
    }
    std::sort(byId.begin(), byId.end(),
              [](const auto& a, const auto& b) { return a.path < b.path; });

    std::vector<SerialDeviceEntry> others;
    for (const auto& entry : fs::directory_iterator(fs::path(devRoot), ec)) {
        const std::string name = entry.path().filename().string();
        const bool usual = StartsWith(name, "ttyUSB") || StartsWith(name, "ttyACM") ||
                           StartsWith(name, "ttyAMA") || StartsWith(name, "rfcomm");
        const bool legacy = StartsWith(name, "ttyS") && name.size() > 4 &&
                            LegacyPortHasHardware(fs::path(sysRoot) / "class" / "tty" / name);
        if ((usual || legacy) && covered.count(name) == 0) {
            others.push_back({entry.path().string(), entry.path().string()});
        }
    }
    std::sort(others.begin(), others.end(),
              [](const auto& a, const auto& b) { return a.path < b.path; });
    byId.insert(byId.end(), others.begin(), others.end());
    return byId;
}

std::string ComDeviceKey(int slot) {
    return "Com" + std::to_string(slot) + "Device";
}

std::string DefaultComDevice(int slot) {
    return "/dev/ttyUSB" + std::to_string(slot - 1);
}

}  // namespace varkona
