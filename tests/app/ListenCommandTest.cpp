// varkona-cli listen against a real sound server (started by
// scripts/services.d/pulseaudio.sh) and on a machine without sound.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include "support/Services.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/PskTestSignal.h"
#include "support/TempDir.h"

namespace varkona {
namespace {

using test::ReadFile;
using test::TempDir;

// A running varkona-cli with its output in files.
class CliProcess {
public:
    // The child sends its output to the two files before it becomes the program. Opening them for
    // writing empties them, so one pair of files can serve several runs in turn. The sound server
    // variable is set in the child and leaves the test's own environment alone.
    CliProcess(const std::vector<std::string>& args, const std::filesystem::path& out,
               const std::filesystem::path& err, const char* pulseServer = nullptr) {
        pid = ::fork();
        if (pid == 0) {
            if (pulseServer != nullptr) {
                ::setenv("PULSE_SERVER", pulseServer, 1);
            }
            std::freopen(out.c_str(), "w", stdout);
            std::freopen(err.c_str(), "w", stderr);
            std::vector<char*> argv;
            std::string cli = VARKONA_CLI;
            argv.push_back(cli.data());
            // execv wants writable char pointers, so they point into this copy. It must not change
            // size once the first pointer is taken.
            std::vector<std::string> copy = args;
            for (auto& a : copy) {
                argv.push_back(a.data());
            }
            argv.push_back(nullptr);
            ::execv(cli.c_str(), argv.data());
            // Reached when execv fails. Leaving by _Exit skips the exit handlers and buffered
            // output that the child inherited from the test program.
            std::_Exit(127);
        }
    }
    // A test that stops early must not leave the program running, nor a zombie behind. Killing
    // comes before waiting, because the wait has no time limit.
    ~CliProcess() {
        if (pid > 0 && !waited) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    // Asking also reaps: the first call that finds the child ended stores its status and sets
    // waited. After that the pid is not used again, since the system may give it to another
    // process.
    bool Running() {
        if (waited) {
            return false;
        }
        if (::waitpid(pid, &status_, WNOHANG) == 0) {
            return true;
        }
        waited = true;
        return false;
    }
    // Sends SIGINT and returns the exit code (-1 when it did not exit normally in 10 s).
    int Interrupt() {
        // A program that has already ended gets no signal, but its exit code is still returned.
        if (!waited) {
            ::kill(pid, SIGINT);
        }
        for (int i = 0; i < 100 && Running(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        // Death by the signal itself also gives -1, so an expected 0 means that the program caught
        // SIGINT and shut down in order.
        return waited && WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
    }

private:
    pid_t pid = -1;
    bool waited = false;
    int status_ = 0;
};

void Sleep(double seconds) {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

TEST(ListenCommand, DecodesARecordingPlayedIntoTheSoundServer) {
    VARKONA_REQUIRE_SERVICE("VARKONA_SOUND_SERVER", "scripts/services.d/pulseaudio.sh");
    TempDir tmp;
    test::PskSignalOptions sig;
    sig.frequency = 1003.0;  // a little off: the AFC pulls it in
    const std::string text = "de N0CALL the quick brown fox";
    const auto audio = test::SynthesizePsk(test::BpskPhases(text), sig);
    {
        // The inner block closes the file, so the samples are on disk before pacat reads them.
        std::ofstream raw(tmp / "signal.raw", std::ios::binary);
        raw.write(reinterpret_cast<const char*>(audio.data()),
                  static_cast<std::streamsize>(audio.size() * sizeof(audio[0])));
    }
    CliProcess listen({"listen", "--mode", "bpsk31", "--freq", "1000"}, tmp / "out.txt",
                      tmp / "err.txt");
    // The listener needs time to open its capture stream; what is played before that would be
    // lost.
    Sleep(1.5);
    ASSERT_TRUE(listen.Running()) << ReadFile(tmp / "err.txt");
    // The format has to match the synthesized samples: 11025 Hz, one channel, signed 16 bits.
    // pacat runs in the foreground, so the call returns once the playback is through.
    const std::string play =
        "pacat --playback --raw --rate=11025 --channels=1 --format=s16le "
        "-d vk_sink '" +
        (tmp / "signal.raw").string() + "'";
    ASSERT_EQ(std::system(play.c_str()), 0);
    // Leaves time for the last samples to pass through the server and the decoder before the
    // interrupt.
    Sleep(1.5);
    EXPECT_EQ(listen.Interrupt(), 0);
    EXPECT_NE(ReadFile(tmp / "out.txt").find("the quick brown fox"), std::string::npos)
        << "stdout: " << ReadFile(tmp / "out.txt") << "\nstderr: " << ReadFile(tmp / "err.txt");
}

TEST(ListenCommand, AllDecodesEverySignalPlayedIntoTheSoundServer) {
    VARKONA_REQUIRE_SERVICE("VARKONA_SOUND_SERVER", "scripts/services.d/pulseaudio.sh");
    TempDir tmp;
    test::PskSignalOptions sig;
    sig.frequency = 1234.0;
    const std::string text = "cq cq de N0CALL N0CALL the quick brown fox k";
    const auto audio = test::SynthesizePsk(test::BpskPhases(text), sig);
    {
        std::ofstream raw(tmp / "signal.raw", std::ios::binary);
        raw.write(reinterpret_cast<const char*>(audio.data()),
                  static_cast<std::streamsize>(audio.size() * sizeof(audio[0])));
    }
    // No mode and no frequency are given, so the program has to find the signal at 1234 Hz and
    // name its mode by itself.
    CliProcess listen({"listen", "--all"}, tmp / "out.txt", tmp / "err.txt");
    Sleep(1.5);
    ASSERT_TRUE(listen.Running()) << ReadFile(tmp / "err.txt");
    const std::string play =
        "pacat --playback --raw --rate=11025 --channels=1 --format=s16le "
        "-d vk_sink '" +
        (tmp / "signal.raw").string() + "'";
    ASSERT_EQ(std::system(play.c_str()), 0);
    Sleep(3.0);
    EXPECT_EQ(listen.Interrupt(), 0);
    // Read after the program has ended, when its buffered output has been written out.
    const std::string out = ReadFile(tmp / "out.txt");
    // Three separate results are looked for: the line that names the signal, its text, and the
    // call sign picked out of that text.
    EXPECT_NE(out.find("Hz BPSK31"), std::string::npos) << out << ReadFile(tmp / "err.txt");
    EXPECT_NE(out.find("the quick brown fox"), std::string::npos) << out;
    EXPECT_NE(out.find("heard N0CALL"), std::string::npos) << out;
}

TEST(ListenCommand, WithoutASoundDeviceSaysSoAndKeepsWaiting) {
    std::ifstream cards("/proc/asound/cards");
    std::string first;
    std::getline(cards, first);
    // Without the file getline fails, the stream is no longer good and the machine counts as
    // having no card. A kernel with sound support but no card says so in the first line.
    const bool hardware = cards.good() && first.find("no soundcards") == std::string::npos;
    TempDir tmp;
    // No server answers here, so without a sound card there is no device at all.
    const std::string server = "unix:" + (tmp / "no-server").string();
    CliProcess listen({"listen", "--mode", "bpsk31", "--freq", "1000"}, tmp / "out.txt",
                      tmp / "err.txt", server.c_str());
    Sleep(2.5);
    // Holds with or without a card: the program waits for a device and does not give up.
    EXPECT_TRUE(listen.Running());
    EXPECT_EQ(listen.Interrupt(), 0);
    // With a real card the program may open it and report nothing, so the messages are checked on
    // machines without one.
    if (!hardware) {
        const std::string err = ReadFile(tmp / "err.txt");
        EXPECT_NE(err.find("Sound card is already in use or does not exist"), std::string::npos)
            << err;
        EXPECT_NE(err.find("waiting for one"), std::string::npos) << err;
    }
}

TEST(ListenCommand, RejectsBadOptions) {
    TempDir tmp;
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // Pairs a command line with a piece of the expected complaint. Several differ from a valid
    // call in one place: 6000 Hz, for instance, lies above half of the 11025 Hz sample rate.
    const Case cases[] = {
        {{"listen", "--freq", "1000"}, "--mode is required"},
        {{"listen", "--mode", "morse", "--freq", "1000"}, "unknown mode 'morse'"},
        {{"listen", "--mode", "bpsk31", "--freq", "6000"}, "cannot be carried"},
        {{"listen", "--mode", "bpsk31", "--freq", "1000", "--squelch", "40"}, "0 to 31"},
        {{"listen", "--mode", "bpsk31", "--freq", "1000", "--afc", "maybe"}, "on or off"},
        {{"listen", "--all", "--mode", "bpsk31"}, "does not go with --all"},
        {{"listen", "--json", "--mode", "bpsk31", "--freq", "1000"}, "goes with --all"},
    };
    for (const auto& c : cases) {
        CliProcess p(c.args, tmp / "out.txt", tmp / "err.txt");
        // These programs have to end on their own, so no signal is sent. After about five seconds
        // one still running fails the test and is killed by the destructor.
        for (int i = 0; i < 50 && p.Running(); ++i) {
            Sleep(0.1);
        }
        EXPECT_FALSE(p.Running()) << c.message;
        EXPECT_NE(ReadFile(tmp / "err.txt").find(c.message), std::string::npos)
            << ReadFile(tmp / "err.txt");
    }
}

// Runs through the shell, so quotes in args work, and error output is joined to the result. Output
// is collected until the pipe ends, in pieces that need not be whole lines. A pipe that cannot be
// opened gives an empty string, and the exit code is not returned.
std::string RunCli(const std::string& args) {
    std::string out;
    FILE* p = ::popen((std::string(VARKONA_CLI) + " " + args + " 2>&1").c_str(), "r");
    char buf[256];
    while (p != nullptr && std::fgets(buf, sizeof buf, p) != nullptr) {
        out += buf;
    }
    if (p != nullptr) {
        ::pclose(p);
    }
    return out;
}

// The recording command runs through the same frame: AFC, squelch and replay. (The standard
// receiver needs the AFC 6 Hz off; the weak-signal one follows that far by itself.)
TEST(DecodeCommand, RunsTheRecordingThroughTheFrame) {
    TempDir tmp;
    const std::string wav = (tmp / "off.wav").string();
    // The recording lies at 1006 Hz, while the first decodes listen at 1000 Hz. Whether the text
    // appears then depends on AFC and on the receiver.
    RunCli("encode --mode bpsk31 --freq 1006 --text 'the quick brown fox jumps' " + wav);
    // Leaves out the first word, which may be lost while the decoder settles on the signal.
    const std::string text = "quick brown fox jumps";
    EXPECT_NE(RunCli("decode --mode bpsk31 --freq 1000 --receiver standard " + wav).find(text),
              std::string::npos);
    // The counterpart to the check above: the same recording and receiver fail without AFC, which
    // shows that AFC made the difference there.
    EXPECT_EQ(
        RunCli("decode --mode bpsk31 --freq 1000 --receiver standard --afc off " + wav).find(text),
        std::string::npos);
    EXPECT_NE(
        RunCli("decode --mode bpsk31 --freq 1000 --receiver weak --afc off " + wav).find(text),
        std::string::npos);
    // Missed at first, recovered from the history once retuned.
    const std::string replay =
        RunCli("decode --mode bpsk31 --freq 1006 --start-freq 1500 --replay-at 8 " + wav);
    const auto dots = replay.find("\n...");
    ASSERT_NE(dots, std::string::npos) << replay;
    EXPECT_EQ(replay.find(text), replay.find(text, dots)) << replay;
}

}  // namespace
}  // namespace varkona
