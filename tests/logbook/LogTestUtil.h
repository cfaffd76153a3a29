#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "logbook/LogFileError.h"
#include "logbook/TextWriter.h"
#include "support/TempDir.h"

namespace varkona::test {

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
