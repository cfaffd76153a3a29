/*
 * Runs one serial device with two threads: Write fills a ring that TransmitLoop drains, and
 * ReceiveLoop fills another that Read empties. An atomic state ties them together: above 0 it is
 * the number of the open port, 0 means the device was lost while open, and -1 means closed. Both
 * loops run only while it is above 0. A lost port keeps its descriptor until the next Open or
 * Close releases it. The keying lines are lowered right after the device opens, on close and on
 * loss.
 */
#include "rig/SerialPort.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <system_error>

#include "rig/KeyingSafety.h"

namespace varkona {

namespace {

// Only the listed rates can be set; others give nullopt, which makes Open fail with EINVAL.
std::optional<speed_t> BaudConstant(int baud) {
    struct Entry {
        int baud;
        speed_t value;
    };
    static constexpr Entry kTable[] = {
        {50, B50},           {75, B75},           {110, B110},         {134, B134},
        {150, B150},         {200, B200},         {300, B300},         {600, B600},
        {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
        {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
        {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
        {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
        {1500000, B1500000}, {2000000, B2000000},
    };
    for (const auto& e : kTable) {
        if (e.baud == baud) {
            return e.value;
        }
    }
    return std::nullopt;
}

// Byte-size, parity and stop-bit arguments as termios flags; nullopt when
// the combination cannot be set.
std::optional<tcflag_t> FrameFlags(int byteSize, int parity, int stopBits) {
    tcflag_t flags = 0;
    switch (byteSize) {
        case 5:
            flags |= CS5;
            break;
        case 6:
            flags |= CS6;
            break;
        case 7:
            flags |= CS7;
            break;
        case 8:
            flags |= CS8;
            break;
        default:
            return std::nullopt;
    }
    switch (parity) {
        case SerialPort::kParityNone:
            break;
        case SerialPort::kParityOdd:
            flags |= PARENB | PARODD;
            break;
        case SerialPort::kParityEven:
            flags |= PARENB;
            break;
        default:
            return std::nullopt;
    }
    switch (stopBits) {
        case SerialPort::kStopOne:
            break;
        // termios knows one or two; 1.5 only exists with 5 data bits, where
        // the UART turns "two" into 1.5.
        case SerialPort::kStopOneAndHalf:
        case SerialPort::kStopTwo:
            flags |= CSTOPB;
            break;
        default:
            return std::nullopt;
    }
    return flags;
}

bool IsVanishedError(int err) {
    return err == EIO || err == ENXIO || err == ENODEV;
}

}  // namespace

SerialPort::SerialPort(SerialLineDriver& lines) : lines_(lines) {}

SerialPort::~SerialPort() {
    Close();
}

void SerialPort::SetDevicePath(int port, std::string path) {
    if (port >= 1 && port <= kMaxPort) {
        paths_[static_cast<std::size_t>(port - 1)] = std::move(path);
    }
}

const std::string& SerialPort::DevicePath(int port) const {
    static const std::string kNone;
    if (port < 1 || port > kMaxPort) {
        return kNone;
    }
    return paths_[static_cast<std::size_t>(port - 1)];
}

int SerialPort::Open(int port, int baud, int byteSize, int parity, int stopBits, int dtrControl,
                     int rtsControl, bool xonXoff) {
    // A lost port has state 0 but still holds a descriptor, so the state alone would miss it.
    if (state_.load() > 0 || fd_ >= 0) {
        Close();
    }
    {
        std::lock_guard lock(rxMutex_);
        // Close has joined the old threads by now, so the ring indices can be reset without a loop
        // still using them.
        rxWrite_ = rxRead_ = 0;
        overruns_ = 0;
    }
    txHead_.store(0);
    txTail_.store(0);
    state_.store(-1);
    lost_.store(false);
    openError_ = 0;

    int wake[2];
    // The receive thread polls without a timeout, so a byte in this pipe is what wakes it when the
    // device is silent.
    if (pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        openError_ = errno;
        return kOpenWakeFailed;
    }
    wakeRead_ = wake[0];
    wakeWrite_ = wake[1];

    const std::string& path = DevicePath(port);
    // O_NONBLOCK keeps open from waiting for a carrier signal and lets the loops handle a full or
    // empty device themselves. O_NOCTTY keeps the port from becoming the controlling terminal.
    fd_ = path.empty() ? -1 : ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) {
        openError_ = path.empty() ? ENOENT : errno;
        // The wake pipe already exists, so even a failed open has something to release.
        ReleaseDevice();
        return kOpenPortFailed;
    }
    // Opening can raise RTS and DTR on its own; unkey before anything else.
    lines_.SetLines(fd_, kLineRts | kLineDtr, false);
    RegisterKeyingPort(fd_);
    ioctl(fd_, TIOCEXCL);  // not shared with other programs
    tcflush(fd_, TCIOFLUSH);

    termios tio = {};
    const auto speed = BaudConstant(baud);
    const auto frame = FrameFlags(byteSize, parity, stopBits);
    if (!speed || !frame || tcgetattr(fd_, &tio) != 0) {
        // An unsupported speed or frame sets no errno of its own, so EINVAL stands in; otherwise
        // the errno comes from tcgetattr.
        openError_ = !speed || !frame ? EINVAL : errno;
        ReleaseDevice();
        return kOpenSettingsRejected;
    }
    cfmakeraw(&tio);
    // cfmakeraw has chosen a character size of its own, so the frame bits are cleared before the
    // requested ones go in.
    tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    // CLOCAL ignores the carrier line, which an interface may not drive, and CREAD enables the
    // receiver.
    tio.c_cflag |= *frame | CLOCAL | CREAD | HUPCL;  // HUPCL: closing drops the lines
    if (rtsControl == 2) {
        tio.c_cflag |= CRTSCTS;
    }
    tio.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK);
    if (xonXoff) {
        tio.c_iflag |= IXON | IXOFF;
    }
    tio.c_cc[VSTART] = 0x11;
    tio.c_cc[VSTOP] = 0x13;
    // With both at 0 a read returns at once even when no byte is waiting, which is how the receive
    // loop notices that the input is drained.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (cfsetispeed(&tio, *speed) != 0 || cfsetospeed(&tio, *speed) != 0 ||
        tcsetattr(fd_, TCSANOW, &tio) != 0) {
        openError_ = errno;
        ReleaseDevice();
        return kOpenSettingsRejected;
    }

    // Must come before the threads start, since both loops end as soon as they see a state of 0 or
    // less.
    state_.store(port);
    try {
        txThread_ = std::thread([this] { TransmitLoop(); });
    } catch (const std::system_error&) {
        // The port still keys the radio without a transmit thread.
    }
    try {
        rxThread_ = std::thread([this] { ReceiveLoop(); });
    } catch (const std::system_error& e) {
        // Unlike the transmit thread this one is required, because it is what detects a vanished
        // device. The release also stops a transmit thread that has already started.
        openError_ = e.code().value();
        ReleaseDevice();
        return kOpenThreadFailed;
    }

    // The requested levels are applied only once nothing else can fail, so a failed open does not
    // leave the radio keyed.
    lines_.SetLines(fd_, kLineDtr, dtrControl != 0);
    // With rtsControl 2 the kernel moves RTS for hardware flow control.
    if (rtsControl != 2) {
        lines_.SetLines(fd_, kLineRts, rtsControl != 0);
    }
    params_ = Parameters{port, baud, byteSize, parity, stopBits, dtrControl, rtsControl, xonXoff};
    return kOpenOk;
}

int SerialPort::Close() {
    const bool wasOpen = state_.load() > 0;
    if (!wasOpen) {
        // A lost port still holds its device and threads.
        ReleaseDevice();
        return kCloseNotOpen;
    }
    // Dropping the state first ends both loops and makes later SetRts and SetDtr calls do nothing.
    // The lines are then lowered while the descriptor is still open.
    state_.store(-1);
    lines_.SetLines(fd_, kLineRts | kLineDtr, false);
    tcflush(fd_, TCIOFLUSH);
    ReleaseDevice();
    return 0;
}

// Stops both threads and then closes the descriptors. The order matters: the loops use fd_ and the
// pipe, so nothing may be closed before the joins. Repeated calls are harmless, because each step
// first checks whether there is anything to release.
void SerialPort::ReleaseDevice() {
    if (state_.load() > 0) {
        state_.store(-1);
    }
    if (wakeWrite_ >= 0) {
        const char c = 1;
        [[maybe_unused]] const auto n = ::write(wakeWrite_, &c, 1);
    }
    { std::lock_guard lock(txWakeMutex_); }
    // The mutex was taken and dropped just before, so the transmit loop either has yet to check
    // the state or is already waiting; the notification cannot fall in between.
    txWake_.notify_all();
    if (rxThread_.joinable()) {
        rxThread_.join();
    }
    if (txThread_.joinable()) {
        txThread_.join();
    }
    state_.store(-1);
    if (fd_ >= 0) {
        // Comes before the close, because the system may hand the same descriptor number to
        // another file right afterwards.
        UnregisterKeyingPort(fd_);
        ::close(fd_);
        fd_ = -1;
    }
    for (int* p : {&wakeRead_, &wakeWrite_}) {
        if (*p >= 0) {
            ::close(*p);
            *p = -1;
        }
    }
}

// Queues the bytes for the transmit thread and returns at once; 1 means queued, not sent, and 0
// means the port is not open.
int SerialPort::Write(const std::uint8_t* bytes, std::size_t count) {
    if (state_.load() <= 0) {
        return 0;
    }
    // Relaxed order is enough here, since while the port is open only Write moves the head.
    std::size_t head = txHead_.load(std::memory_order_relaxed);
    for (std::size_t i = 0; i < count; ++i) {
        txRing_[head] = bytes[i];
        head = (head + 1) % kRingSize;
    }
    // Publish the whole run at once so a frame never leaves in pieces.
    txHead_.store(head, std::memory_order_release);
    { std::lock_guard lock(txWakeMutex_); }
    txWake_.notify_all();
    return 1;
}

void SerialPort::SetDtr(bool on) {
    if (state_.load() > 0 && fd_ >= 0) {
        lines_.SetLines(fd_, kLineDtr, on);
    }
}

void SerialPort::SetRts(bool on) {
    if (state_.load() > 0 && fd_ >= 0) {
        lines_.SetLines(fd_, kLineRts, on);
    }
}

// Copies at most max bytes and returns how many there were; equal indices mean the ring is empty,
// giving 0.
std::size_t SerialPort::Read(std::uint8_t* out, std::size_t max) {
    std::lock_guard lock(rxMutex_);
    std::size_t n = 0;
    while (n < max && rxRead_ != rxWrite_) {
        out[n++] = rxRing_[rxRead_];
        rxRead_ = (rxRead_ + 1) % kRingSize;
    }
    return n;
}

unsigned SerialPort::Overruns() const {
    std::lock_guard lock(rxMutex_);
    return overruns_;
}

void SerialPort::Store(const std::uint8_t* bytes, std::size_t n) {
    std::lock_guard lock(rxMutex_);
    for (std::size_t i = 0; i < n; ++i) {
        rxRing_[rxWrite_] = bytes[i];
        rxWrite_ = (rxWrite_ + 1) % kRingSize;
        // Equal indices read as empty, so a write index that lands on the read index is counted as
        // an overrun.
        if (rxWrite_ == rxRead_) {
            ++overruns_;
        }
    }
}

void SerialPort::ReceiveLoop() {
    std::uint8_t buf[1024];
    bool vanished = false;
    while (state_.load() > 0 && !vanished) {
        pollfd fds[2] = {{fd_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
        const int r = ::poll(fds, 2, -1);
        if (r < 0) {
            if (errno == EINTR) {
                continue;
            }
            vanished = true;
            break;
        }
        // Checked before the device, so a close is not held up by incoming data.
        if ((fds[1].revents & POLLIN) != 0) {
            break;  // Close
        }
        if ((fds[0].revents & POLLIN) != 0) {
            // Reads until the device has nothing left. A result of 0 or EAGAIN leads back to poll,
            // while the errors of IsVanishedError end the loop.
            for (;;) {
                const ssize_t n = ::read(fd_, buf, 1023);
                if (n > 0) {
                    Store(buf, static_cast<std::size_t>(n));
                    continue;
                }
                if (n < 0 && errno == EINTR) {
                    continue;
                }
                if (n < 0 && IsVanishedError(errno)) {
                    vanished = true;
                }
                break;
            }
        }
        // Tested after the read, so bytes that arrived before a hangup are still stored.
        if ((fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
            vanished = true;
        }
    }
    if (vanished) {
        // The adapter is gone (or failed): nothing more can be sent, so the
        // transmission is over. The lines go with the device; try anyway.
        lines_.SetLines(fd_, kLineRts | kLineDtr, false);
        lost_.store(true);
        int open = state_.load();
        if (open > 0) {
            // Goes to 0 only if the port still counts as open; a Close that has meanwhile stored
            // -1 keeps its value.
            state_.compare_exchange_strong(open, 0);
        }
        { std::lock_guard lock(txWakeMutex_); }
        // Lets the transmit thread end too. The descriptor stays open here, because this thread
        // cannot join itself.
        txWake_.notify_all();
    }
}

void SerialPort::TransmitLoop() {
    using namespace std::chrono_literals;
    {
        // Give the radio's interface a moment after the port opens.
        std::unique_lock lock(txWakeMutex_);
        // The wait ends early when the state drops, so closing right after opening is not delayed.
        txWake_.wait_for(lock, 300ms, [this] { return state_.load() <= 0; });
    }
    while (state_.load() > 0) {
        // Pairs with the release store in Write, which makes the bytes before the new head visible
        // here.
        const std::size_t head = txHead_.load(std::memory_order_acquire);
        std::size_t tail = txTail_.load(std::memory_order_relaxed);
        if (head != tail) {
            // Takes only the stretch that is contiguous in the ring. With the tail 10 bytes before
            // the end and the head at 5, this pass sends 10 bytes and the next one 5.
            const std::size_t run = head > tail ? head - tail : kRingSize - tail;
            std::size_t sent = 0;
            // Allows one second plus a millisecond per byte, so a run of 200 bytes has 1200 ms to
            // leave.
            const auto deadline =
                std::chrono::steady_clock::now() + 1000ms + std::chrono::milliseconds(run);
            while (sent < run && state_.load() > 0) {
                const ssize_t n = ::write(fd_, &txRing_[tail + sent], run - sent);
                if (n > 0) {
                    sent += static_cast<std::size_t>(n);
                    continue;
                }
                if (n < 0 && errno == EINTR) {
                    continue;
                }
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now());
                // A full output buffer is waited for in slices of at most 50 ms, so that a close
                // or a loss is noticed between them.
                if (n < 0 && errno == EAGAIN && left.count() > 0) {
                    pollfd pfd = {fd_, POLLOUT, 0};
                    ::poll(&pfd, 1, static_cast<int>(std::min<long long>(left.count(), 50)));
                    continue;
                }
                // Failed or timed out: drop what is left of this run.
                tcflush(fd_, TCOFLUSH);
                break;
            }
            // Moves past the whole run even if part of it was dropped, so the rest of a stale
            // frame is not sent later. A run that reached the end of the ring wraps to 0.
            tail = (tail + run) % kRingSize;
            txTail_.store(tail, std::memory_order_release);
            continue;
        }
        std::unique_lock lock(txWakeMutex_);
        // Wakes for a close or for a head that differs from the tail just seen; otherwise the loop
        // looks again after 20 ms.
        txWake_.wait_for(lock, 20ms, [this, tail] {
            return state_.load() <= 0 || txHead_.load(std::memory_order_acquire) != tail;
        });
    }
}

}  // namespace varkona
