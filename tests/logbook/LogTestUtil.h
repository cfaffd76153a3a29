#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "logbook/LogFileError.h"
#include "logbook/TextWriter.h"

namespace varkona::test {

// A private folder removed with everything in it at the end of the test.
class TempDir {
public:
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "varkona-log-XXXXXX").string();
        if (::mkdtemp(tmpl.data()) == nullptr) {
            std::abort();
        }
        path_ = tmpl;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Text with LF line ends as the file holds it (CR LF).
inline std::string Crlf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') {
            out += '\r';
        }
        out += c;
    }
    return out;
}

inline std::string DataFile(const std::string& name) {
    return std::string(VARKONA_TEST_DATA) + "/" + name;
}

// A writer that takes a number of bytes and then fails like a full disk.
class FullDiskWriter : public TextWriter {
public:
    explicit FullDiskWriter(std::size_t room) : room_(room) {}
    void Write(std::string_view text) override {
        if (text.size() > room_) {
            throw LogFileError("Cannot write Varkona.log.tmp: No space left on device");
        }
        room_ -= text.size();
    }
    void Commit() override {}

private:
    std::size_t room_;
};

inline WriterFactory FullDiskAfter(std::size_t room) {
    return [room](const std::filesystem::path&, std::string&) -> std::unique_ptr<TextWriter> {
        return std::make_unique<FullDiskWriter>(room);
    };
}

}  // namespace varkona::test
