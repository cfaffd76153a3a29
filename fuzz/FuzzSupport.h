#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace varkona::fuzz {

// An anonymous in-memory file holding the bytes, positioned at the start.
inline int MemoryFile(const std::uint8_t* data, std::size_t size) {
    const int fd = ::memfd_create("fuzz", MFD_CLOEXEC);
    if (fd < 0) {
        std::abort();
    }
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0) {
            std::abort();
        }
        done += static_cast<std::size_t>(n);
    }
    ::lseek(fd, 0, SEEK_SET);
    return fd;
}

// Stops the run with a message when an invariant does not hold.
inline void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

// Splits the input at NUL bytes into up to `n` parts (the rest empty).
template <std::size_t N>
void Split(std::string_view in, std::string (&parts)[N]) {
    for (std::size_t i = 0; i < N; ++i) {
        const auto nul = in.find('\0');
        parts[i] = std::string(in.substr(0, nul));
        in = nul == std::string_view::npos ? std::string_view() : in.substr(nul + 1);
    }
}

}  // namespace varkona::fuzz
