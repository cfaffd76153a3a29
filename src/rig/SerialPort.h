#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "rig/SerialLineDriver.h"

namespace varkona {

// The rig's serial port: a transmit ring drained by its own thread, a receive
// ring filled by its own thread, and the RTS/DTR lines that key the radio.
//
// Ports are numbered 1..9 ("COM1".."COM9"); each number is a slot naming a
// device path (SetDevicePath). Opening never keys the radio: both lines are
// lowered before anything else, the port closes with HUPCL, and a handler for
// the common fatal signals drops the lines of every open port.
class SerialPort {
public:
    static constexpr std::size_t kRingSize = 16384;
    static constexpr int kMaxPort = 9;

    // Results of Open.
    enum OpenResult : int {
        kOpenOk = 0,
        kOpenWakeFailed = 1,   // the receive thread's wake-up pipe could not be made
        kOpenEventFailed = 2,  // reserved: the transmit side needs no event here
        kOpenPortFailed = 3,   // no such device, busy, or permission denied
        kOpenThreadFailed = 4,
        kOpenSettingsRejected = 5,
    };
    static constexpr int kCloseNotOpen = 6;

    // Values of the parity argument of Open.
    enum Parity : int { kParityNone = 0, kParityOdd = 1, kParityEven = 2 };
    // Values of the stop-bits argument of Open.
    enum StopBits : int { kStopOne = 0, kStopOneAndHalf = 1, kStopTwo = 2 };

    // The arguments of the last successful Open.
    struct Parameters {
        int port = 0;
        int baud = 0;
        int byteSize = 8;
        int parity = kParityNone;
        int stopBits = kStopOne;
        int dtrControl = 0;
        int rtsControl = 0;
        bool xonXoff = false;
    };

    explicit SerialPort(SerialLineDriver& lines = SystemSerialLineDriver());
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // The device path behind port number 1..9 (ignored for other numbers).
    void SetDevicePath(int port, std::string path);
    const std::string& DevicePath(int port) const;

    // Opens port 1..9. dtrControl / rtsControl: 0 line low, 1 line high,
    // 2 handshake (RTS 2 turns on RTS/CTS flow control). Returns an OpenResult.
    int Open(int port, int baud, int byteSize, int parity, int stopBits, int dtrControl,
             int rtsControl, bool xonXoff);

    // Lowers both lines, stops the threads and releases the device. Returns 0,
    // or kCloseNotOpen when the port was not open (never opened, closed, or
    // lost; a lost port's resources are released all the same).
    int Close();

    // Queues bytes for the transmit thread. Returns 1 when queued, 0 when the
    // port is not open. A count of 0 queues nothing. Free space is not checked:
    // callers queue one short frame at a time.
    int Write(const std::uint8_t* bytes, std::size_t count);

    void SetDtr(bool on);
    void SetRts(bool on);

    // -1 closed; the port number while open; 0 once the receive thread has
    // ended on its own (the device vanished or failed).
    int State() const { return state_.load(); }

    // True once an open port was lost (unplugged adapter, I/O error); cleared
    // by the next Open.
    bool Lost() const { return lost_.load(); }

    // Takes up to max received bytes out of the receive ring.
    std::size_t Read(std::uint8_t* out, std::size_t max);
    // How often the receive ring's write index caught up with its read index.
    unsigned Overruns() const;

    const Parameters& LastParameters() const { return params_; }

    // Why the last Open failed, as an errno value (ENOENT, EACCES, EBUSY,
    // EINVAL for a speed or frame the device does not take, ...); 0 after a
    // successful Open.
    int LastOpenError() const { return openError_; }

private:
    void ReceiveLoop();
    void TransmitLoop();
    void ReleaseDevice();
    void Store(const std::uint8_t* bytes, std::size_t n);

    SerialLineDriver& lines_;
    std::array<std::string, kMaxPort> paths_;
    Parameters params_;
    int openError_ = 0;

    std::atomic<int> state_{-1};
    std::atomic<bool> lost_{false};
    int fd_ = -1;
    int wakeRead_ = -1;
    int wakeWrite_ = -1;

    mutable std::mutex rxMutex_;
    std::array<std::uint8_t, kRingSize> rxRing_{};
    std::size_t rxWrite_ = 0;
    std::size_t rxRead_ = 0;
    unsigned overruns_ = 0;

    std::array<std::uint8_t, kRingSize> txRing_{};
    std::atomic<std::size_t> txHead_{0};
    std::atomic<std::size_t> txTail_{0};
    std::mutex txWakeMutex_;
    std::condition_variable txWake_;

    std::thread rxThread_;
    std::thread txThread_;
};

}  // namespace varkona
