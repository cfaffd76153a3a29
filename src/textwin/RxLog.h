#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace varkona {

// The receive log: a text file the transmitting channel's text is appended to.
// Line feeds are stored as CR LF, as in every text file the program writes.
class RxLog {
public:
    RxLog() = default;
    ~RxLog();
    RxLog(const RxLog&) = delete;
    RxLog& operator=(const RxLog&) = delete;

    // Opens path for appending, closing any file open before. False when it cannot be opened.
    bool Open(const std::string& path);
    // Flushes and closes the file; nothing happens when none is open.
    void Close();
    bool IsOpen() const { return file_ != nullptr; }
    const std::string& path() const { return path_; }

    // Appends one byte; does nothing while no file is open.
    void Write(std::uint8_t c);
    void Flush();

private:
    std::FILE* file_ = nullptr;
    std::string path_;
};

}  // namespace varkona
