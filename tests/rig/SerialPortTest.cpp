/*
 * Exercises a SerialPort over a pty, with FakeLines recording what happens to RTS and DTR. A port
 * number needs a path from SetDevicePath() before Open() can succeed. State() then tells the
 * phase: the port number while open, 0 after the device has vanished, -1 once closed. Write()
 * answers 1 when it takes the bytes and 0 when it refuses them.
 */
#include "rig/SerialPort.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

#include "RigTestSupport.h"

namespace varkona {
namespace {

using test::FakeLines;
using test::Pty;

TEST(SerialPortTest, CloseOnPortNeverOpenedReturnsSixAndTouchesNothing) {
    FakeLines lines;
    SerialPort port(lines);
    EXPECT_EQ(port.Close(), SerialPort::kCloseNotOpen);
    EXPECT_EQ(port.State(), -1);
    EXPECT_TRUE(lines.Changes().empty());
    const std::uint8_t b = 1;
    EXPECT_EQ(port.Write(&b, 1), 0);
}

TEST(SerialPortTest, OpenUnkeysAtOnceAndBytesCrossBothWays) {
    Pty pty;
    ASSERT_TRUE(pty.Ok());
    FakeLines lines;
    SerialPort port(lines);
    port.SetDevicePath(3, pty.SlavePath());
    ASSERT_EQ(port.Open(3, 9600, 8, SerialPort::kParityNone, SerialPort::kStopOne, 0, 0, false),
              SerialPort::kOpenOk);
    EXPECT_EQ(port.State(), 3);
    // The very first thing done to the lines is to drop both.
    ASSERT_FALSE(lines.Changes().empty());
    EXPECT_EQ(lines.Changes().front().lines, kLineRts | kLineDtr);
    EXPECT_FALSE(lines.Changes().front().on);
    EXPECT_FALSE(lines.Rts());
    EXPECT_FALSE(lines.Dtr());

    // Two writes queued back to back leave in order, whole.
    const std::vector<std::uint8_t> a = {0xFE, 0xFE, 0x58, 0xE0, 0x05};
    const std::vector<std::uint8_t> b = {0x00, 0x0D, 0x0A, 0xFD};
    EXPECT_EQ(port.Write(a.data(), a.size()), 1);
    EXPECT_EQ(port.Write(b.data(), b.size()), 1);
    // An empty write counts as accepted and adds no byte, so 5 + 4 = 9 bytes are still what
    // arrives.
    EXPECT_EQ(port.Write(nullptr, 0), 1);
    auto got = pty.ReadBytes(9);
    std::vector<std::uint8_t> want = a;
    want.insert(want.end(), b.begin(), b.end());
    EXPECT_EQ(got, want);

    // 0x11 and 0x13 are XON and XOFF: software flow control would swallow them, and input mapping
    // could turn 0x0D into 0x0A.
    pty.WriteBytes({0x11, 0x13, 0x0D, 0x00, 0xFD});
    std::vector<std::uint8_t> rx;
    for (int i = 0; i < 300 && rx.size() < 5; ++i) {
        std::uint8_t buf[16];
        // Read can return before everything has arrived, so the loop gathers pieces until it has 5
        // bytes or about 3 seconds have passed.
        const auto n = port.Read(buf, sizeof buf);
        rx.insert(rx.end(), buf, buf + n);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(rx, (std::vector<std::uint8_t>{0x11, 0x13, 0x0D, 0x00, 0xFD}));

    // Empties the log but keeps the levels, so the changes checked below are those made by Close.
    lines.Clear();
    EXPECT_EQ(port.Close(), 0);
    EXPECT_EQ(port.State(), -1);
    ASSERT_FALSE(lines.Changes().empty());
    EXPECT_FALSE(lines.Rts());
    EXPECT_FALSE(lines.Dtr());
    EXPECT_EQ(port.Close(), SerialPort::kCloseNotOpen);
    EXPECT_EQ(port.Write(a.data(), a.size()), 0);
}

TEST(SerialPortTest, LargeWriteWrapsTheRing) {
    Pty pty;
    ASSERT_TRUE(pty.Ok());
    FakeLines lines;
    SerialPort port(lines);
    port.SetDevicePath(1, pty.SlavePath());
    ASSERT_EQ(port.Open(1, 115200, 8, 0, 0, 0, 0, false), SerialPort::kOpenOk);
    // 12000 + 12000 bytes: the second run wraps past the end of the ring.
    std::vector<std::uint8_t> data(12000);
    for (std::size_t i = 0; i < data.size(); ++i) {
        // The cast keeps the low byte, e.g. i = 37 gives 259 - 256 = 3, so neighbouring bytes
        // differ and a lost or swapped one shows.
        data[i] = static_cast<std::uint8_t>(i * 7);
    }
    ASSERT_EQ(port.Write(data.data(), data.size()), 1);
    // The first run is read back before the second write, so its bytes have left the ring and made
    // room for another 12000.
    auto first = pty.ReadBytes(data.size(), 5000);
    ASSERT_EQ(port.Write(data.data(), data.size()), 1);
    auto second = pty.ReadBytes(data.size(), 5000);
    EXPECT_EQ(first, data);
    EXPECT_EQ(second, data);
}

TEST(SerialPortTest, OpenFailuresReportTheirCause) {
    Pty pty;
    ASSERT_TRUE(pty.Ok());
    FakeLines lines;
    SerialPort port(lines);
    EXPECT_EQ(port.Open(2, 9600, 8, 0, 0, 0, 0, false), SerialPort::kOpenPortFailed);  // no path
    EXPECT_EQ(port.LastOpenError(), ENOENT);
    port.SetDevicePath(2, "/nonexistent/ttyUSB9");
    EXPECT_EQ(port.Open(2, 9600, 8, 0, 0, 0, 0, false), SerialPort::kOpenPortFailed);
    EXPECT_EQ(port.LastOpenError(), ENOENT);
    port.SetDevicePath(2, "/dev/null");  // opens, but is no serial port
    EXPECT_EQ(port.Open(2, 9600, 8, 0, 0, 0, 0, false), SerialPort::kOpenSettingsRejected);
    EXPECT_EQ(port.LastOpenError(), ENOTTY);
    port.SetDevicePath(2, pty.SlavePath());
    EXPECT_EQ(port.Open(2, 12345, 8, 0, 0, 0, 0, false), SerialPort::kOpenSettingsRejected);
    EXPECT_EQ(port.LastOpenError(), EINVAL);
    EXPECT_EQ(port.Open(2, 9600, 9, 0, 0, 0, 0, false), SerialPort::kOpenSettingsRejected);
    EXPECT_EQ(port.State(), -1);
    // The same port number opens right after five failures, so a failed Open leaves nothing held,
    // and success resets the error to 0.
    EXPECT_EQ(port.Open(2, 9600, 8, 0, 0, 0, 0, false), SerialPort::kOpenOk);
    EXPECT_EQ(port.LastOpenError(), 0);
}

TEST(SerialPortTest, VanishedDeviceEndsThePortCleanly) {
    Pty pty;
    ASSERT_TRUE(pty.Ok());
    FakeLines lines;
    SerialPort port(lines);
    port.SetDevicePath(4, pty.SlavePath());
    ASSERT_EQ(port.Open(4, 4800, 8, 0, 0, 1, 1, false), SerialPort::kOpenOk);
    // RTS must be high here, as the 1 arguments to Open ask, or finding it low later would prove
    // nothing.
    EXPECT_TRUE(lines.Rts());
    pty.CloseMaster();  // like pulling the USB adapter
    for (int i = 0; i < 300 && port.State() != 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(port.State(), 0);
    EXPECT_TRUE(port.Lost());
    EXPECT_FALSE(lines.Rts());
    EXPECT_FALSE(lines.Dtr());
    const std::uint8_t b = 1;
    EXPECT_EQ(port.Write(&b, 1), 0);  // nothing would ever send it
    // Close on a lost port reports that nothing was open but still moves State from 0 to -1.
    EXPECT_EQ(port.Close(), SerialPort::kCloseNotOpen);
    EXPECT_EQ(port.State(), -1);
}

}  // namespace
}  // namespace varkona
