#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace varkona {

// Destination of a log rewrite or an export. Text is given with LF line ends;
// the file gets CR LF. Write and Commit throw LogFileError on failure.
class TextWriter {
public:
    virtual ~TextWriter() = default;
    virtual void Write(std::string_view text) = 0;
    // Flushes everything to disk (including fsync) and closes the file.
    virtual void Commit() = 0;
};

// Buffered writer to a file, created (or truncated) on construction.
class FileTextWriter : public TextWriter {
public:
    // Creates the file with the given permission bits; returns nullptr and sets
    // error to the reason when it cannot be created.
    static std::unique_ptr<FileTextWriter> Create(const std::filesystem::path& path,
                                                  std::string& error, unsigned mode = 0644);
    ~FileTextWriter() override;

    void Write(std::string_view text) override;
    void Commit() override;

private:
    FileTextWriter(int fd, std::string path);
    void Flush();

    int fd_;
    std::string path_;
    std::string buf_;
};

// Makes the writer for a rewrite's temporary file or an export. Tests put in
// writers that fail; the default makes a FileTextWriter.
using WriterFactory = std::function<std::unique_ptr<TextWriter>(const std::filesystem::path& path,
                                                                std::string& error)>;

WriterFactory DefaultWriterFactory();

}  // namespace varkona
