/*
 * Finds serial devices and words them for the operator. The listing reads the by-id links first
 * and remembers which device nodes they lead to, then scans the device directory for ports not yet
 * covered. Labels are built from the by-id link name by cutting off the bus, interface and serial
 * number parts. The remaining functions turn an open error into advice and map slot numbers to
 * settings keys and default paths.
 */
#include "rig/SerialDevices.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <system_error>

namespace varkona {

namespace fs = std::filesystem;

namespace {

bool StartsWith(const std::string& s, const char* prefix) {
    // Searching backwards from position 0 can match only at the start, so the rest of the string
    // is not scanned.
    return s.rfind(prefix, 0) == 0;
}

// A legacy 8250 slot the kernel registers whether or not a UART answers is
// bound to the platform driver "serial8250"; real ports sit on pnp or pci.
bool LegacyPortHasHardware(const fs::path& sysTty) {
    std::error_code ec;
    const auto driver = fs::read_symlink(sysTty / "device" / "driver", ec);
    // A driver link that cannot be read counts as no hardware.
    return !ec && driver.filename() != "serial8250";
}

// A serial number is one token with at least one digit and no lower-case
// letters ("A50285BI", "0001"); a model word like "Controller" is not.
bool LooksLikeSerialNumber(const std::string& token) {
    bool digit = false;
    for (const char c : token) {
        if (c >= 'a' && c <= 'z') {
            return false;
        }
        digit = digit || (c >= '0' && c <= '9');
    }
    return digit;
}

// Undoes udev's "\xNN" escapes in by-id names.
std::string Unescape(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Both hex digits must lie inside the string. "\x2f" becomes "/", and the extra step of 3
        // plus the loop's own skips the four characters. Unprintable results turn into a space.
        if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] == 'x' &&
            std::isxdigit(static_cast<unsigned char>(s[i + 2])) != 0 &&
            std::isxdigit(static_cast<unsigned char>(s[i + 3])) != 0) {
            const char c = static_cast<char>(std::stoi(s.substr(i + 2, 2), nullptr, 16));
            out += std::isprint(static_cast<unsigned char>(c)) != 0 ? c : ' ';
            i += 3;
        } else {
            out += s[i];
        }
    }
    return out;
}

}  // namespace

std::string DescribeSerialId(const std::string& byIdName) {
    // <bus>-<vendor>_<model>[_<serial>]-if<NN>[-port<N>]
    const std::size_t dash = byIdName.find('-');
    if (dash == std::string::npos || dash == 0) {
        return {};
    }
    std::string body = byIdName.substr(dash + 1);
    const std::size_t iface = body.rfind("-if");
    // The last "-if" is cut only when a digit follows, so a model name containing "-iface" stays
    // whole.
    if (iface != std::string::npos && iface > 0 && iface + 3 < body.size() &&
        std::isdigit(static_cast<unsigned char>(body[iface + 3])) != 0) {
        body.erase(iface);
    }
    std::vector<std::string> tokens;
    std::size_t start = 0;
    while (start <= body.size()) {
        // Without a further underscore the end is clamped to the string's size, which makes the
        // next start run past it and ends the loop. Empty pieces are dropped, so "A__B" gives "A"
        // and "B".
        const std::size_t end = std::min(body.find('_', start), body.size());
        if (end > start) {
            tokens.push_back(body.substr(start, end - start));
        }
        start = end + 1;
    }
    // A single token is kept even if it looks like a serial number, so the description does not
    // end up empty.
    if (tokens.size() > 1 && LooksLikeSerialNumber(tokens.back())) {
        tokens.pop_back();
    }
    std::string out;
    for (const std::string& t : tokens) {
        out += (out.empty() ? "" : " ") + t;
    }
    // Unescaping comes after the split, so a decoded underscore is not taken for a separator.
    return Unescape(out);
}

std::string SerialDeviceLabel(const SerialDeviceEntry& device) {
    const fs::path path(device.path);
    if (device.target.empty() || device.target == device.path ||
        path.parent_path().filename() != "by-id") {
        return device.path;
    }
    const std::string description = DescribeSerialId(path.filename().string());
    return description.empty() ? device.target : device.target + " (" + description + ")";
}

std::vector<SerialDeviceEntry> ListSerialDevices(const std::string& devRoot,
                                                 const std::string& sysRoot) {
    std::vector<SerialDeviceEntry> byId;
    std::set<std::string> covered;
    std::error_code ec;
    const fs::path idDir = fs::path(devRoot) / "serial" / "by-id";
    // With the error code overload a missing by-id directory gives an empty loop instead of an
    // exception.
    for (const auto& entry : fs::directory_iterator(idDir, ec)) {
        std::error_code ec2;
        auto target = fs::read_symlink(entry.path(), ec2);
        if (ec2) {
            continue;
        }
        // Links are usually relative: "../../ttyUSB0" seen from /dev/serial/by-id becomes
        // "/dev/ttyUSB0".
        if (target.is_relative()) {
            target = (idDir / target).lexically_normal();
        }
        byId.push_back({entry.path().string(), target.string()});
        // Remembered by bare node name, which is what the second scan compares, so a device with a
        // by-id name is not listed again under its node.
        covered.insert(target.filename().string());
    }
    std::sort(byId.begin(), byId.end(),
              [](const auto& a, const auto& b) { return a.path < b.path; });

    std::vector<SerialDeviceEntry> others;
    for (const auto& entry : fs::directory_iterator(fs::path(devRoot), ec)) {
        const std::string name = entry.path().filename().string();
        const bool usual = StartsWith(name, "ttyUSB") || StartsWith(name, "ttyACM") ||
                           StartsWith(name, "ttyAMA") || StartsWith(name, "rfcomm");
        // The length test rules out a bare "ttyS" without a number.
        const bool legacy = StartsWith(name, "ttyS") && name.size() > 4 &&
                            LegacyPortHasHardware(fs::path(sysRoot) / "class" / "tty" / name);
        if ((usual || legacy) && covered.count(name) == 0) {
            others.push_back({entry.path().string(), entry.path().string()});
        }
    }
    std::sort(others.begin(), others.end(),
              [](const auto& a, const auto& b) { return a.path < b.path; });
    // Appending after both sorts keeps the by-id names ahead of the plain nodes.
    byId.insert(byId.end(), others.begin(), others.end());
    return byId;
}

std::string SerialOpenProblem(const std::string& path, int err) {
    if (path.empty()) {
        return "No serial device is set for this port";
    }
    // An err of 0 carries no reason, and strerror would describe it as success.
    std::string reason = err != 0 ? std::strerror(err) : "unknown error";
    switch (err) {
        case EACCES:
        case EPERM:
            reason +=
                " (is your user in the dialout group? Add it with \"sudo usermod -aG "
                "dialout $USER\" and log in again)";
            break;
        case ENOENT:
        case ENODEV:
        case ENXIO:
            reason += " (is the interface plugged in?)";
            break;
        case EBUSY:
            reason += " (another program is using it)";
            break;
        case ENOTTY:
            reason += " (it is not a serial port)";
            break;
        case EINVAL:
            reason += " (the device does not take this speed or frame)";
            break;
        default:
            break;
    }
    return "Cannot open " + path + ": " + reason;
}

std::string ComDeviceKey(int slot) {
    return "Com" + std::to_string(slot) + "Device";
}

std::string DefaultComDevice(int slot) {
    // Slots count from 1 and device nodes from 0, so slot 1 gives "/dev/ttyUSB0".
    return "/dev/ttyUSB" + std::to_string(slot - 1);
}

}  // namespace varkona
