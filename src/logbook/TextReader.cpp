/*
 * Serves single bytes with lookahead, or whole lines, from one buffer whose unread part lies
 * between pos_ and end_. Peek, Get and ReadLine all refill it through Fill, so calls to them can
 * be mixed without losing or repeating a byte. The counter read_ grows with what comes from the
 * descriptor, from which Offset takes off the bytes still unread.
 */
#include "logbook/TextReader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "logbook/LogFileError.h"

namespace varkona {

TextReader::TextReader(int fd, std::string path) : fd_(fd), path_(std::move(path)), buf_(65536) {}

TextReader::~TextReader() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

bool TextReader::Fill(std::size_t need) {
    while (end_ - pos_ < need && !eof_) {
        // Moving the unread bytes to the front frees the room that was consumed.
        if (pos_ > 0) {
            std::memmove(buf_.data(), buf_.data() + pos_, end_ - pos_);
            end_ -= pos_;
            pos_ = 0;
        }
        // Without free room read would be asked for 0 bytes, and its 0 would pass for the end of
        // the file. Peek(65536) needs 65537 bytes, so the buffer grows from 65536 to 131072.
        if (end_ == buf_.size()) {
            buf_.resize(buf_.size() * 2);
        }
        const ssize_t n = ::read(fd_, buf_.data() + end_, buf_.size() - end_);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw LogFileError(FileErrorText("read", path_, errno));
        }
        if (n == 0) {
            eof_ = true;
        }
        end_ += static_cast<std::size_t>(n);
        read_ += static_cast<std::uint64_t>(n);
    }
    return end_ - pos_ >= need;
}

std::uint64_t TextReader::Size() const {
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) {
        return 0;
    }
    return static_cast<std::uint64_t>(st.st_size);
}

int TextReader::Peek(std::size_t k) {
    if (!Fill(k + 1)) {
        return -1;
    }
    // The cast keeps byte 0xFF at 255, apart from the -1 for the end.
    return static_cast<unsigned char>(buf_[pos_ + k]);
}

int TextReader::Get() {
    const int c = Peek(0);
    if (c >= 0) {
        ++pos_;
    }
    return c;
}

bool TextReader::ReadLine(std::string& line) {
    line.clear();
    for (;;) {
        if (pos_ == end_ && !Fill(1)) {
            break;
        }
        const char* start = buf_.data() + pos_;
        const auto* nl = static_cast<const char*>(std::memchr(start, '\n', end_ - pos_));
        if (nl == nullptr) {
            line.append(start, end_ - pos_);
            pos_ = end_;
            continue;
        }
        line.append(start, static_cast<std::size_t>(nl - start));
        pos_ += static_cast<std::size_t>(nl - start) + 1;
        // Tested on the collected line, as the CR may have come with an earlier refill than its
        // LF.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        line += '\n';
        return true;
    }
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return !line.empty();
}

}  // namespace varkona
