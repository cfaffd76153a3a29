#include "textwin/RxLog.h"

#include <string>

#include "base/AirText.h"

namespace varkona {

RxLog::~RxLog() {
    Close();
}

bool RxLog::Open(const std::string& path) {
    Close();
    last_ = 0;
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
    // CR LF and LF CR are one break, as the receive views show them.
    const bool secondHalf = (c == '\n' && last_ == '\r') || (c == '\r' && last_ == '\n');
    last_ = secondHalf ? 0 : c;
    if (c == '\r' || c == '\n') {
        if (!secondHalf) {
            std::fputs("\r\n", file_);
        }
    } else {
        std::string utf8;
        AppendAirAsUtf8(c, utf8);
        std::fwrite(utf8.data(), 1, utf8.size(), file_);
    }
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
