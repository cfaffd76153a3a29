/*
 * Runs the command line program through the shell, with its three standard streams redirected to
 * files in a temporary folder, and writes WAV files for it to read.
 */
#include "CliRunner.h"

#include <sndfile.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace varkona::test {

namespace {

// Inside single quotes the shell takes everything literally except the quote itself, which is
// closed, escaped and reopened: it's becomes 'it'\''s'.
std::string Quote(const std::string& s) {
    std::string q = "'";
    for (const char c : s) {
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return q + "'";
}

}  // namespace

CliResult RunCli(const std::vector<std::string>& args, const std::string& input) {
    const TempDir dir;
    const std::string in = dir.File("stdin");
    const std::string out = dir.File("stdout");
    const std::string err = dir.File("stderr");
    std::ofstream(in, std::ios::binary) << input;
    std::string command = Quote(VARKONA_CLI);
    for (const std::string& a : args) {
        command += " " + Quote(a);
    }
    command += " <" + Quote(in) + " >" + Quote(out) + " 2>" + Quote(err);
    const int status = std::system(command.c_str());
    CliResult result;
    // The exit code is meaningful only after a normal exit; otherwise the result is -1.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = ReadFile(out);
    result.err = ReadFile(err);
    return result;
}

bool WriteWav(const std::string& path, const std::vector<std::int16_t>& samples) {
    SF_INFO info{};
    info.samplerate = 11025;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (f == nullptr) {
        return false;
    }
    const auto n = static_cast<sf_count_t>(samples.size());
    // A short write counts as failure, but the file is still closed.
    const bool ok = sf_write_short(f, samples.data(), n) == n;
    sf_close(f);
    return ok;
}

}  // namespace varkona::test
