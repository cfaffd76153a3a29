/*
 * Writes text to a file through a buffer, putting a CR before each LF on the way. Create opens the
 * file, Write empties the buffer through Flush whenever it reaches kBufferSize, and Commit must
 * come last: the destructor closes the descriptor without writing what is still buffered.
 */
#include "logbook/TextWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "logbook/LogFileError.h"

namespace varkona {

namespace {
constexpr std::size_t kBufferSize = 65536;
}

std::unique_ptr<FileTextWriter> FileTextWriter::Create(const std::filesystem::path& path,
                                                       std::string& error, unsigned mode) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) {
        error = FileErrorText("create", path.string(), errno);
        return nullptr;
    }
    return std::unique_ptr<FileTextWriter>(new FileTextWriter(fd, path.string()));
}

FileTextWriter::FileTextWriter(int fd, std::string path) : fd_(fd), path_(std::move(path)) {
    // A character is added at 65535 bytes at most, and a line end adds two, so 65537 is the peak
    // and the buffer is not reallocated.
    buf_.reserve(kBufferSize + 2);
}

FileTextWriter::~FileTextWriter() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

void FileTextWriter::Write(std::string_view text) {
    for (char c : text) {
        if (c == '\n') {
            buf_ += '\r';
        }
        buf_ += c;
        if (buf_.size() >= kBufferSize) {
            Flush();
        }
    }
}

void FileTextWriter::Flush() {
    std::size_t done = 0;
    // write may take only a part, so the rest is offered again from where it stopped.
    while (done < buf_.size()) {
        const ssize_t n = ::write(fd_, buf_.data() + done, buf_.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw LogFileError(FileErrorText("write", path_, errno));
        }
        done += static_cast<std::size_t>(n);
    }
    buf_.clear();
}

void FileTextWriter::Commit() {
    Flush();
    // EINVAL means the target cannot be synced, as with a pipe; that is no failure.
    if (::fsync(fd_) != 0 && errno != EINVAL) {
        throw LogFileError(FileErrorText("write", path_, errno));
    }
    const int fd = fd_;
    // Given up before close, so that the destructor does not close the same number again when this
    // throws.
    fd_ = -1;
    if (::close(fd) != 0) {
        throw LogFileError(FileErrorText("write", path_, errno));
    }
}

WriterFactory DefaultWriterFactory() {
    return
        [](const std::filesystem::path& path, std::string& error) -> std::unique_ptr<TextWriter> {
            return FileTextWriter::Create(path, error);
        };
}

}  // namespace varkona
