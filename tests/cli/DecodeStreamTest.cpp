// `varkona-cli decode -` on a stream that does not end (a recorder piping
// into it): text comes out while the stream still runs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "CliRunner.h"

namespace varkona {
namespace {

void PutLe32(std::string& bytes, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        bytes[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xff);
    }
}

TEST(CliDecodeStream, PrintsTextWhileStandardInputStillRuns) {
    const test::TempDir dir;
    const std::string wav = dir.File("cq.wav");
    ASSERT_EQ(test::RunCli({"encode", "--mode", "bpsk31", "--freq", "1000", "--text",
                            "CQ de N0CALL stream", wav})
                  .exitCode,
              0);
    std::string bytes = test::ReadFile(wav);
    // A recorder's header: the lengths are unknown, so they are the largest.
    const std::size_t data = bytes.find("data");
    ASSERT_NE(data, std::string::npos);
    PutLe32(bytes, 4, 0x7ffffff0u);
    PutLe32(bytes, data + 4, 0x7fffffc0u);

    int toChild[2], fromChild[2];
    ASSERT_EQ(::pipe2(toChild, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(fromChild, O_CLOEXEC), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::dup2(toChild[0], 0);
        ::dup2(fromChild[1], 1);
        ::execl(VARKONA_CLI, VARKONA_CLI, "decode", "--mode", "bpsk31", "--freq", "1000", "-",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(toChild[0]);
    ::close(fromChild[1]);
    ::signal(SIGPIPE, SIG_IGN);
    ::fcntl(fromChild[0], F_SETFL, O_NONBLOCK);

    std::string out;
    auto readOut = [&] {
        char buf[4096];
        ssize_t n;
        while ((n = ::read(fromChild[0], buf, sizeof buf)) > 0) {
            out.append(buf, static_cast<std::size_t>(n));
        }
    };
    ASSERT_EQ(::write(toChild[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    // Then silence, as a recorder goes on; up to 60 s of it (1 MB at 8 kHz).
    const std::string silence(16000, '\0');
    bool seen = false;
    for (int i = 0; i < 60 && !seen; ++i) {
        if (::write(toChild[1], silence.data(), silence.size()) < 0) {
            break;
        }
        for (int k = 0; k < 20 && !seen; ++k) {
            pollfd p = {fromChild[0], POLLIN, 0};
            ::poll(&p, 1, 5);
            readOut();
            seen = out.find("CQ de N0CALL stream") != std::string::npos;
        }
    }
    EXPECT_TRUE(seen) << "printed before the end of the input: '" << out << "'";
    ::close(toChild[1]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    readOut();
    ::close(fromChild[0]);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_NE(out.find("CQ de N0CALL stream"), std::string::npos) << out;
}

// A replay time far beyond any recording is never reached (and the sample
// position it names must not overflow).
TEST(CliDecodeStream, ReplayTimeBeyondAnyRecording) {
    const test::TempDir dir;
    const std::string wav = dir.File("cq.wav");
    ASSERT_EQ(test::RunCli({"encode", "--mode", "bpsk31", "--freq", "1000", "--text", "hi", wav})
                  .exitCode,
              0);
    for (const char* at : {"1e300", "1e18", "9.3e18"}) {
        const auto r =
            test::RunCli({"decode", "--mode", "bpsk31", "--freq", "1000", "--replay-at", at, wav});
        EXPECT_EQ(r.exitCode, 0) << at << ": " << r.err;
        EXPECT_NE(r.err.find("before --replay-at"), std::string::npos) << r.err;
    }
}

}  // namespace
}  // namespace varkona
