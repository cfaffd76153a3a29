#include "rig/SerialDevices.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace varkona {
namespace {

namespace fs = std::filesystem;

TEST(SerialDevicesTest, StableNamesFirstThenPortsWithoutOne) {
    const fs::path root = fs::temp_directory_path() / ("rig-dev-" + std::to_string(getpid()));
    fs::remove_all(root);
    const fs::path dev = root / "dev";
    const fs::path sys = root / "sys";
    fs::create_directories(dev / "serial" / "by-id");
    for (const char* name : {"ttyUSB0", "ttyUSB1", "ttyACM0", "ttyS0", "ttyS1", "tty1", "null"}) {
        std::ofstream(dev / name).put('x');
    }
    fs::create_symlink("../../ttyUSB1", dev / "serial/by-id/usb-FTDI_FT232R_A1-if00-port0");
    // ttyS0 has only the placeholder driver; ttyS1 sits on a real (pnp) port.
    for (const auto& [tty, driver] : {std::pair{"ttyS0", "serial8250"}, {"ttyS1", "serial"}}) {
        fs::create_directories(sys / "class/tty" / tty / "device");
        fs::create_directories(sys / "drivers" / driver);
        fs::create_symlink(sys / "drivers" / driver, sys / "class/tty" / tty / "device/driver");
    }

    const auto list = ListSerialDevices(dev.string(), sys.string());
    std::vector<std::string> paths;
    for (const auto& e : list) {
        paths.push_back(fs::path(e.path).lexically_relative(dev).string());
    }
    EXPECT_EQ(paths, (std::vector<std::string>{"serial/by-id/usb-FTDI_FT232R_A1-if00-port0",
                                               "ttyACM0", "ttyS1", "ttyUSB0"}));
    EXPECT_EQ(list.front().target, (dev / "ttyUSB1").string());
    EXPECT_TRUE(ListSerialDevices((root / "missing").string(), sys.string()).empty());
    fs::remove_all(root);

    EXPECT_EQ(ComDeviceKey(3), "Com3Device");
    EXPECT_EQ(DefaultComDevice(1), "/dev/ttyUSB0");
}

}  // namespace
}  // namespace varkona
