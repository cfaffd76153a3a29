/*
 * Gives the serial tests both ends of a fake radio link. Pty carries the data bytes, while
 * FakeLines replaces the driver that switches RTS and DTR, so keying can be checked without
 * hardware. A test hands SlavePath() and the FakeLines object to a port, then checks the bytes and
 * levels that come out.
 */
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "rig/SerialLineDriver.h"

namespace varkona::test {

// A pseudo-terminal pair: the port under test opens SlavePath(), the test
// reads and writes the master side like a radio on the other end of a cable.
class Pty {
public:
    Pty() {
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        // slave_ is filled in only after both calls succeed, which lets Ok() detect a failure of
        // any of the three calls.
        if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0) {
            slave_ = ptsname(master_);
            termios tio = {};
            tcgetattr(master_, &tio);
            // Raw mode keeps the terminal layer from echoing or translating, so bytes such as 0x0D
            // and 0x11 pass unchanged.
            cfmakeraw(&tio);
            tcsetattr(master_, TCSANOW, &tio);
        }
    }
    ~Pty() { CloseMaster(); }
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    bool Ok() const { return master_ >= 0 && !slave_.empty(); }
    const std::string& SlavePath() const { return slave_; }
    void CloseMaster() {
        if (master_ >= 0) {
            close(master_);
            // Marks the master as closed, so the destructor's call does not close a descriptor
            // number reused since.
            master_ = -1;
        }
    }

    // Reads until count bytes arrived or timeoutMs passed.
    std::vector<std::uint8_t> ReadBytes(std::size_t count, int timeoutMs = 3000) {
        std::vector<std::uint8_t> out;
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (out.size() < count) {
            // The remaining time is worked out anew on each pass, so bytes that trickle in can't
            // stretch the total wait. On a timeout the short result is returned.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  deadline - std::chrono::steady_clock::now())
                                  .count();
            if (left <= 0) {
                break;
            }
            pollfd pfd = {master_, POLLIN, 0};
            if (poll(&pfd, 1, static_cast<int>(left)) <= 0) {
                continue;
            }
            std::uint8_t buf[256];
            // One read takes up to 256 bytes whatever count says, so the result can be longer than
            // asked, and an exact comparison also catches surplus bytes.
            const ssize_t n = read(master_, buf, sizeof buf);
            if (n > 0) {
                out.insert(out.end(), buf, buf + n);
            }
        }
        return out;
    }
    // Whatever else arrives within ms.
    std::vector<std::uint8_t> Drain(int ms) { return ReadBytes(1 << 20, ms); }

    void WriteBytes(const std::vector<std::uint8_t>& bytes) {
        [[maybe_unused]] const auto n = write(master_, bytes.data(), bytes.size());
    }

private:
    int master_ = -1;
    std::string slave_;
};

// Records every line change and keeps the resulting line levels.
class FakeLines final : public SerialLineDriver {
public:
    struct Change {
        unsigned lines;
        bool on;
    };
    bool SetLines(int, unsigned lines, bool on) override {
        std::lock_guard lock(mutex_);
        changes_.push_back({lines, on});
        if ((lines & kLineRts) != 0) {
            rts_ = on;
        }
        if ((lines & kLineDtr) != 0) {
            dtr_ = on;
        }
        return true;
    }
    bool Rts() const {
        std::lock_guard lock(mutex_);
        return rts_;
    }
    bool Dtr() const {
        std::lock_guard lock(mutex_);
        return dtr_;
    }
    std::vector<Change> Changes() const {
        std::lock_guard lock(mutex_);
        return changes_;
    }
    void Clear() {
        std::lock_guard lock(mutex_);
        changes_.clear();
    }

private:
    // Lets a test read the levels while another thread is inside SetLines.
    mutable std::mutex mutex_;
    std::vector<Change> changes_;
    bool rts_ = true;  // as a freshly opened port may leave them
    bool dtr_ = true;
};

}  // namespace varkona::test
