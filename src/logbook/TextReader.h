#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace varkona {

// Buffered reader over a file descriptor it owns. Reads bytes or text lines;
// a CR LF line end is returned as LF, so callers see lines as in memory.
// Read errors throw LogFileError.
class TextReader {
public:
    // Takes ownership of fd (closed by the destructor); path is for messages.
    TextReader(int fd, std::string path);
    ~TextReader();
    TextReader(const TextReader&) = delete;
    TextReader& operator=(const TextReader&) = delete;

    // Next line with its "\n" (absent only on a last line without line end).
    // Returns false at the end of the file.
    bool ReadLine(std::string& line);

    // Byte access for the ADIF reader: Peek(k) is the byte k places ahead,
    // or -1 beyond the end of the file; Get() consumes one byte.
    int Peek(std::size_t k = 0);
    int Get();

    const std::string& Path() const { return path_; }
    // Bytes consumed so far, and the size of the file (0 when unknown).
    std::uint64_t Offset() const { return read_ - (end_ - pos_); }
    std::uint64_t Size() const;

private:
    bool Fill(std::size_t need);

    int fd_;
    std::string path_;
    std::vector<char> buf_;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    bool eof_ = false;
    std::uint64_t read_ = 0;
};

}  // namespace varkona
