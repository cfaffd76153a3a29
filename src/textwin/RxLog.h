#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace varkona {

// The receive log: a text file the transmitting channel's text is appended to.
// The bytes on the air are written as UTF-8 (base/AirText.h) and every line
// break (CR, LF, or CR LF together) as one CR LF, as in every text file the
// program writes.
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

    // Appends one byte on the air; does nothing while no file is open. Line
    // ends reach the disk at once; the rest waits for Flush.
    void Write(std::uint8_t c);
    // Hands what was written to the file, so a reader sees text as it arrives.
    void Flush();

private:
    std::FILE* file_ = nullptr;
    std::uint8_t last_ = 0;  // the byte written before, for CR LF pairs
    std::string path_;
};

}  // namespace varkona
