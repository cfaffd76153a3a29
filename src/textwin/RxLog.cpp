#include "textwin/RxLog.h"

#include <string>

#include "base/AirText.h"

namespace varkona {

RxLog::~RxLog() {
    Close();
}

bool RxLog::Open(const std::string& path) {
    Close();
    file_ = std::fopen(path.c_str(), "ab");
    if (file_ == nullptr) {
        return false;
    }
    path_ = path;
    return true;
}

void RxLog::Close() {
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
}

void RxLog::Write(std::uint8_t c) {
    if (file_ == nullptr) {
        return;
    }
    if (c == '\n') {
        std::fputc('\r', file_);
    }
    std::string utf8;
    AppendAirAsUtf8(c, utf8);
    std::fwrite(utf8.data(), 1, utf8.size(), file_);
    // Whole lines reach the disk at once, so a crash or power cut loses little.
    if (c == '\n' || c == '\r') {
        std::fflush(file_);
    }
}

void RxLog::Flush() {
    if (file_ != nullptr) {
        std::fflush(file_);
    }
}

}  // namespace varkona
