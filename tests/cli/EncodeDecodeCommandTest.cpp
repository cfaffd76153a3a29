/*
 * Runs the program's encode and decode commands through RunCli and judges them by exit code,
 * standard output and standard error. The usual path is text through encode to a WAV and back
 * through decode, with the decoded text compared to what went in. Where a test needs audio that
 * encode does not make itself, such as stereo, noisy or mixed signals, ReadAudio loads an encoded
 * file, the test changes the samples and WriteAudio stores them for decode. Text and WithoutLeadIn
 * strip what the decoder may add around the message before the comparison. Tests that write files
 * each use their own TempDir, so none relies on another's output.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sndfile.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "CliRunner.h"

namespace varkona {
namespace {

using test::RunCli;
using test::TempDir;

// `out` without the one stray character a receiver may decode from the
// lead-in carrier (at most two bytes of UTF-8) when the rest is `text`.
std::string WithoutLeadIn(const std::string& out, const std::string& text) {
    // The tail has to match exactly, and any other output comes back whole so that the caller's
    // comparison fails and shows it. With the text "CQ", an output of 4 bytes ending in "CQ" gives
    // "CQ", while one of 5 bytes is returned as it is. The first size check also keeps the
    // unsigned subtraction from wrapping.
    if (out.size() > text.size() && out.size() <= text.size() + 2 &&
        out.compare(out.size() - text.size(), text.size(), text) == 0) {
        return text;
    }
    return out;
}

// Decoded text without the line end the decoder adds when it finishes.
std::string Text(const test::CliResult& r) {
    std::string t = r.out;
    // Just one line end goes, so a message that itself ends in a newline keeps its own. The empty
    // check has to come first because back() on an empty string is undefined.
    if (!t.empty() && t.back() == '\n') {
        t.pop_back();
    }
    return t;
}

// There are info.channels values for each frame, so frame n of a stereo file is at 2n and 2n + 1.
// An Audio without samples is also what ReadAudio returns for a file it could not open.
struct Audio {
    SF_INFO info{};
    std::vector<float> samples;  // interleaved
};

Audio ReadAudio(const std::string& path) {
    Audio a;
    // libsndfile expects the format field to be zero when it opens a file for reading, which the
    // value initialisation of info provides.
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &a.info);
    if (f == nullptr) {
        return a;
    }
    // A frame holds one sample per channel, so 1000 stereo frames need 2000 floats. The read below
    // takes its count in frames and not in floats, and the buffer must have its full size before
    // that call.
    a.samples.resize(static_cast<std::size_t>(a.info.frames * a.info.channels));
    sf_readf_float(f, a.samples.data(), a.info.frames);
    sf_close(f);
    return a;
}

// Stores interleaved floats, which libsndfile converts to the sample type named in format. The
// channel count divides the number of samples, so it must not be zero, and a partial last frame is
// dropped: 5 floats in stereo give 2 frames. The result tells only whether the file could be
// opened for writing.
bool WriteAudio(const std::string& path, int format, int rate, int channels,
                const std::vector<float>& samples) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (f == nullptr) {
        return false;
    }
    sf_writef_float(f, samples.data(), static_cast<sf_count_t>(samples.size()) / channels);
    // Closing completes the file, so a decode may be started on the path as soon as this function
    // returns.
    sf_close(f);
    return true;
}

// Each case pairs encode options with the decode options that should copy the result. The pairs
// also vary the spelling: mode names in capitals or small letters, --freq=900 against --freq 900,
// and --inverted before or after the frequency. The sample rate is given to encode alone, so
// decode has to take it from the WAV.
TEST(CliCodec, EncodedTextDecodesUnchanged) {
    const TempDir dir;
    const std::string wav = dir.File("qso.wav");
    const struct {
        std::vector<std::string> encodeExtra;
        std::vector<std::string> decodeExtra;
    } cases[] = {
        {{"--mode", "bpsk31", "--freq", "1000"}, {"--mode", "bpsk31", "--freq", "1000"}},
        {{"--mode", "BPSK63", "--freq", "1500", "--rate", "8000"},
         {"--mode", "bpsk63", "--freq", "1500"}},
        {{"--mode", "qpsk31", "--freq", "700", "--cwid", "de K1ABC"},
         {"--mode", "qpsk31", "--freq", "700"}},
        {{"--mode", "qpsk31", "--inverted", "--freq=900"},
         {"--mode", "qpsk31", "--freq", "900", "--inverted"}},
    };
    // The literal is split after \x9F because a hex escape takes in all the hex digits that
    // follow, and the next letter, e, is one. The newline inside the message and the two-byte
    // UTF-8 letters have to survive the trip as well.
    const std::string text =
        "CQ CQ de K1ABC\nGr\xC3\xBC\xC3\x9F"
        "e aus M\xC3\xBCnchen 73";
    for (const auto& c : cases) {
        auto encode = c.encodeExtra;
        encode.insert(encode.begin(), "encode");
        encode.insert(encode.end(), {"--text", text, wav});
        const auto e = RunCli(encode);
        ASSERT_EQ(e.exitCode, 0) << e.err;
        // A successful encode to a file prints nothing on either stream.
        EXPECT_EQ(e.out + e.err, "");
        auto decode = c.decodeExtra;
        decode.insert(decode.begin(), "decode");
        decode.push_back(wav);
        const auto d = RunCli(decode);
        EXPECT_EQ(d.exitCode, 0) << d.err;
        // Index 4 is the first option after the mode and frequency pairs. The size is tested first
        // because two of the cases have just four strings.
        if (c.encodeExtra.size() > 4 && c.encodeExtra[4] == "--cwid") {
            // The Morse that follows decodes as PSK junk after the text.
            EXPECT_EQ(Text(d).substr(0, text.size()), text);
        } else {
            EXPECT_EQ(WithoutLeadIn(Text(d), text), text) << c.encodeExtra[1];
        }
    }
}

// Characters the air has no byte for are sent as '?', the copyright sign
// (whose byte would end the transmission) as "(c)", and each is named.
TEST(CliCodec, CharactersOutsideTheAirAreMappedAndNamed) {
    const TempDir dir;
    const std::string wav = dir.File("rig.wav");
    const auto e = RunCli({"encode", "--mode", "bpsk31", "--freq", "1000", "--text",
                           "Rig \xC2\xA9 \xC2\xA9 2024 \xF0\x9F\x98\x80 \xE2\x82\xAC ok", wav});
    ASSERT_EQ(e.exitCode, 0) << e.err;
    EXPECT_EQ(e.err,
              "varkona-cli encode: text: '\xC2\xA9' sent as \"(c)\" (its byte would end the "
              "transmission)\n"
              "varkona-cli encode: text: '\xF0\x9F\x98\x80' sent as '?' (it has no character on "
              "the air)\n");
    const std::string sent = "Rig (c) (c) 2024 ? \xE2\x82\xAC ok";
    EXPECT_EQ(
        WithoutLeadIn(Text(RunCli({"decode", "--mode", "bpsk31", "--freq", "1000", wav})), sent),
        sent);
}

// An existing WAV is replaced only by a complete new one: a write that fails
// half way (here the file-size limit, as a full disk would) leaves it intact.
TEST(CliCodec, AFailedEncodeLeavesTheOldWavInPlace) {
    const TempDir dir;
    const std::string wav = dir.File("old.wav");
    ASSERT_EQ(
        RunCli({"encode", "--mode", "bpsk31", "--freq", "1000", "--text", "old", wav}).exitCode, 0);
    const std::string before = test::ReadFile(wav);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    // By default SIGXFSZ ends the process that exceeds the limit. Ignored, it lets the write fail
    // with an error that encode can handle and report. Both the ignored signal and the limit are
    // inherited by child processes.
    const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Only the soft limit is lowered; the hard limit stays, so the old value can be set again
    // without privileges. At 11025 Hz and 16 bits a WAV grows by 22050 bytes a second, so 65536
    // bytes are full after about three seconds, far less than 400 characters take at this speed.
    small.rlim_cur = 64 * 1024;
    setrlimit(RLIMIT_FSIZE, &small);
    const auto e = RunCli(
        {"encode", "--mode", "bpsk31", "--freq", "1000", "--text", std::string(400, 'x'), wav});
    // The limit and the handler are put back before the checks, so that a failed check cannot
    // leave them in force for later tests.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);
    EXPECT_NE(e.exitCode, 0);
    // The message has to name the path the user gave, in quotes, whatever file the data was being
    // written to.
    EXPECT_NE(e.err.find("'" + wav + "'"), std::string::npos) << e.err;
    EXPECT_EQ(test::ReadFile(wav), before);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                            std::filesystem::directory_iterator()),
              1);  // no temporary left behind

    // A good run replaces it, through a symbolic link too.
    std::filesystem::create_symlink("old.wav", dir.Path() / "link.wav");
    // The link's target is relative, so it resolves inside the test folder. Encode has to replace
    // the file behind the link: the link must still be one afterwards, and the new text must be
    // readable under the old name.
    ASSERT_EQ(RunCli({"encode", "--mode", "bpsk31", "--freq", "1000", "--text", "new",
                      dir.File("link.wav")})
                  .exitCode,
              0);
    EXPECT_TRUE(std::filesystem::is_symlink(dir.Path() / "link.wav"));
    EXPECT_EQ(Text(RunCli({"decode", "--mode", "bpsk31", "--freq", "1000", wav})), "new");
}

TEST(CliCodec, WritesSixteenBitMonoWavAndReadsTextFromFileOrStdin) {
    const TempDir dir;
    const std::string wav = dir.File("out.wav");
    const std::string textFile = dir.File("text.txt");
    std::ofstream(textFile) << "from a file";
    // The rate of 12000 is asked for explicitly so that the header check below cannot pass by way
    // of a default.
    ASSERT_EQ(RunCli({"encode", "--mode", "bpsk31", "--freq", "1000", "--rate", "12000", "--file",
                      textFile, wav})
                  .exitCode,
              0);
    const Audio a = ReadAudio(wav);
    EXPECT_EQ(a.info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    EXPECT_EQ(a.info.channels, 1);
    EXPECT_EQ(a.info.samplerate, 12000);
    EXPECT_EQ(a.info.frames % 1024, 0);  // whole transmit buffers
    // An empty vector has no front or back, so this must stop the test before the next two checks
    // read them.
    ASSERT_FALSE(a.samples.empty());
    EXPECT_LT(std::abs(a.samples.front()), 0.01f);  // the carrier rises from silence
    EXPECT_EQ(a.samples.back(), 0.0f);              // and ends in silence
    EXPECT_EQ(Text(RunCli({"decode", "--mode", "bpsk31", "--freq", "1000", wav})), "from a file");

    // With neither --text nor --file, the first positional argument is the source of the text, and
    // "-" there means standard input. The second is still the output, here the WAV of the run
    // above, which gets replaced.
    ASSERT_EQ(
        RunCli({"encode", "--mode", "bpsk31", "--freq", "1000", "-", wav}, "from stdin").exitCode,
        0);
    const auto d =
        RunCli({"decode", "--mode", "bpsk31", "--freq", "1000", "-"}, test::ReadFile(wav));
    EXPECT_EQ(d.exitCode, 0) << d.err;
    EXPECT_EQ(Text(d), "from stdin");
}

// The meaning of "-" depends on how many positional arguments there are. After --text a single "-"
// is the output; with two, the first is the text source and the second the output.
TEST(CliCodec, WritesTheWavToStandardOutputForAPipe) {
    struct Case {
        std::vector<std::string> args;
        std::string input;
    };
    const Case cases[] = {
        {{"--text", "to a pipe", "-"}, ""},
        {{"-", "-"}, "to a pipe"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"encode", "--mode", "bpsk31", "--freq", "1000"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto e = RunCli(args, c.input);
        ASSERT_EQ(e.exitCode, 0) << e.err;
        // The WAV header must be the very first thing on standard output, as a message printed
        // ahead of it would spoil the file for the reader of the pipe.
        ASSERT_EQ(e.out.substr(0, 4), "RIFF");
        // The captured output goes straight in as standard input, so no file is involved on either
        // side.
        const auto d = RunCli({"decode", "--mode", "bpsk31", "--freq", "1000", "-"}, e.out);
        EXPECT_EQ(d.exitCode, 0) << d.err;
        EXPECT_EQ(Text(d), "to a pipe");
    }
}

TEST(CliCodec, DecodesOtherFormatsAndRates) {
    const TempDir dir;
    const std::string wav = dir.File("hi.wav");
    ASSERT_EQ(RunCli({"encode", "--mode", "bpsk63", "--freq", "1200", "--rate", "44100", "--text",
                      "resampled copy", wav})
                  .exitCode,
              0);
    // Stereo 32-bit float FLAC at 44.1 kHz: mixed to mono and converted to 11025 Hz.
    const Audio a = ReadAudio(wav);
    // Each mono sample is written to both channels at half its level, so the two add up to the
    // original signal.
    std::vector<float> stereo;
    for (const float s : a.samples) {
        stereo.push_back(s * 0.5f);
        stereo.push_back(s * 0.5f);
    }
    const std::string flac = dir.File("hi.flac");
    ASSERT_TRUE(WriteAudio(flac, SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 44100, 2, stereo));
    const auto d = RunCli({"decode", "--mode", "bpsk63", "--freq", "1200", flac});
    EXPECT_EQ(d.exitCode, 0) << d.err;
    EXPECT_EQ(WithoutLeadIn(Text(d), "resampled copy"), "resampled copy");
}

// Deep in the noise (-12 dB in 3 kHz), where only the weak-signal receiver copies: `decode`
// uses it unless told otherwise.
TEST(CliCodec, DecodeUsesTheWeakSignalReceiverByDefault) {
    const TempDir dir;
    const std::string text = "TEST2 de TEST1 thanks for the call, name is Pat. 73";
    const std::string wav = dir.File("weak.wav");
    for (const char* mode : {"bpsk31", "qpsk31"}) {
        ASSERT_EQ(
            RunCli({"encode", "--mode", mode, "--freq", "1000", "--text", text, wav}).exitCode, 0);
        Audio a = ReadAudio(wav);
        double power = 0.0;
        std::size_t on = 0;
        // Silence is left out of the average. Counting the zero samples around the transmission
        // would lower the measured power, and with it the noise, and make the test easier than
        // stated.
        for (const float s : a.samples) {
            if (s != 0.0f) {
                power += static_cast<double>(s) * s;
                ++on;
            }
        }
        ASSERT_GT(on, 0u);
        // Noise over 0..5512 Hz for -12 dB against the signal's power in 3 kHz, the signal
        // scaled down to leave headroom.
        const double signal = power / static_cast<double>(on) * 0.01;
        // The white noise is spread over the whole 5512.5 Hz up to half the sample rate, so its
        // total power is the 3 kHz figure times 5512.5 / 3000. That gives 15.85 times 1.8375, or
        // about 29 times the power of the signal.
        const double noise = signal / std::pow(10.0, -12.0 / 10.0) * 5512.5 / 3000.0;
        // The fixed seed gives the same noise on each run, so the result does not change from one
        // run to the next.
        std::mt19937 rng(5);
        std::normal_distribution<double> gauss(0.0, std::sqrt(noise));
        for (float& s : a.samples) {
            s = static_cast<float>(0.1 * s + gauss(rng));
        }
        const std::string noisy = dir.File("noisy.wav");
        // Float samples keep noise peaks beyond full scale, which a 16-bit file would clip. The
        // rate written here has to equal the encoder's default, or the signal would move away from
        // 1000 Hz.
        ASSERT_TRUE(WriteAudio(noisy, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 11025, 1, a.samples));
        const auto byDefault = RunCli({"decode", "--mode", mode, "--freq", "1000", noisy});
        const auto weak =
            RunCli({"decode", "--mode", mode, "--freq", "1000", "--receiver", "weak", noisy});
        EXPECT_EQ(byDefault.exitCode, 0) << byDefault.err;
        // Equal output from both runs ties the default to the weak receiver. The check after it
        // asks for just the first 20 characters, "TEST2 de TEST1 thank", since errors later in the
        // message are tolerated at this level.
        EXPECT_EQ(byDefault.out, weak.out) << mode;
        EXPECT_NE(Text(byDefault).find(text.substr(0, 20)), std::string::npos)
            << mode << ": " << byDefault.out;
    }
}

TEST(CliCodec, TwoChannelsAreLabelled) {
    const TempDir dir;
    ASSERT_EQ(RunCli({"encode", "--mode", "bpsk31", "--freq", "800", "--text",
                      "first station calling", dir.File("a.wav")})
                  .exitCode,
              0);
    ASSERT_EQ(RunCli({"encode", "--mode", "bpsk31", "--freq", "1600", "--text",
                      "second station answers", dir.File("b.wav")})
                  .exitCode,
              0);
    const Audio a = ReadAudio(dir.File("a.wav"));
    const Audio b = ReadAudio(dir.File("b.wav"));
    // The mix is as long as the longer recording, and the shorter one is padded with silence.
    // Halving the sum keeps it within full scale for the 16-bit file.
    std::vector<float> mix(std::max(a.samples.size(), b.samples.size()), 0.0f);
    for (std::size_t n = 0; n < mix.size(); ++n) {
        mix[n] = 0.5f * ((n < a.samples.size() ? a.samples[n] : 0.0f) +
                         (n < b.samples.size() ? b.samples[n] : 0.0f));
    }
    ASSERT_TRUE(WriteAudio(dir.File("mix.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 11025, 1, mix));
    const auto d = RunCli(
        {"decode", "--mode", "bpsk31", "--freq", "800", "--freq-b", "1600", dir.File("mix.wav")});
    ASSERT_EQ(d.exitCode, 0) << d.err;
    std::string textA;
    std::string textB;
    std::istringstream lines(d.out);
    // One station's text may be spread over several labelled lines, in turn with the other's. The
    // parts are joined by label, without a separator, so the order of the lines does not matter.
    for (std::string line; std::getline(lines, line);) {
        // A line needs at least the three characters of its label, or the substr calls that follow
        // would have nothing to split.
        ASSERT_GE(line.size(), 3u) << d.out;
        const std::string label = line.substr(0, 3);
        ASSERT_TRUE(label == "A: " || label == "B: ") << d.out;
        (label == "A: " ? textA : textB) += line.substr(3);
    }
    EXPECT_EQ(textA, "first station calling");
    EXPECT_EQ(textB, "second station answers");
}

TEST(CliCodec, BadInputGetsOneClearLine) {
    const TempDir dir;
    const std::string wav = dir.File("ok.wav");
    // A valid WAV is made first, so that the cases which use it can fail only for the mistake they
    // contain.
    ASSERT_EQ(RunCli({"encode", "--mode", "bpsk31", "--freq", "1000", "--text", "x", wav}).exitCode,
              0);
    const std::string notAudio = dir.File("notes.txt");
    std::ofstream(notAudio) << "this is not audio at all, just some text in a file\n";
    // Each case holds one mistake and a part of the message it must produce. The 5500 Hz case is
    // close to the edge: it is just 12.5 Hz below half of 11025 Hz and must still be refused.
    const struct {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"decode", "--mode", "bpsk31", "--freq", "1000", dir.File("missing.wav")}, "cannot open"},
        {{"decode", "--mode", "bpsk31", "--freq", "1000", notAudio}, "not an audio file"},
        {{"decode", "--mode", "bpsk31", "--freq", "1000", dir.File("")}, "folder"},
        {{"decode", "--mode", "rtty", "--freq", "1000", wav}, "unknown mode"},
        {{"decode", "--freq", "1000", wav}, "--mode is required"},
        {{"decode", "--mode", "bpsk31", "--freq", "5500", wav}, "cannot be carried"},
        {{"decode", "--mode", "bpsk31", "--freq", "1000", "--freq-b", "-3", wav},
         "cannot be carried"},
        {{"decode", "--mode", "bpsk31", "--freq", "1000"}, "missing"},
        {{"decode", "--mode", "bpsk31", "--freq", "1000", "--speed", "2", wav}, "unknown option"},
        {{"encode", "--mode", "psk500", "--freq", "1000", "--text", "x", wav}, "unknown mode"},
        {{"encode", "--mode", "bpsk31", "--freq", "6000", "--text", "x", wav}, "cannot be carried"},
        {{"encode", "--mode", "bpsk31", "--freq", "1k", "--text", "x", wav}, "not a number"},
        {{"encode", "--mode", "bpsk31", "--freq", "1000", "--rate", "3000", "--text", "x", wav},
         "--rate"},
        {{"encode", "--mode", "bpsk31", "--freq", "1000", "--text", "x"}, "missing"},
        {{"encode", "--mode", "bpsk31", "--freq", "1000", "--text", "x", "--file", notAudio, wav},
         "exactly one"},
        {{"encode", "--mode", "bpsk31", "--freq", "1000", "--file", dir.File("none.txt"), wav},
         "cannot read"},
        {{"encode", "--mode", "bpsk31", "--freq", "1000", "--text", "x", dir.File("no/dir.wav")},
         "cannot write"},
        {{"encode", "--mode", "bpsk31", "--mode", "bpsk63", "--freq", "1000", "--text", "x", wav},
         "twice"},
        {{"encode", "--mode"}, "needs a value"},
    };
    for (const auto& c : cases) {
        const auto r = RunCli(c.args);
        std::string joined;
        for (const auto& a : c.args) {
            joined += a + " ";
        }
        EXPECT_NE(r.exitCode, 0) << joined;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << joined << "\n" << r.err;
        // Exactly one newline means one line of explanation, without a usage text after it.
        // Standard output stays empty so that a pipe never receives part of an error.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << joined << "\n" << r.err;
        EXPECT_EQ(r.out, "") << joined;
    }
}

TEST(CliCodec, HelpDocumentsEveryOption) {
    // The lone dash is searched for with spaces around it, because a bare "-" would be found
    // inside any option name.
    const struct {
        const char* command;
        std::vector<std::string> options;
    } cases[] = {
        {"encode",
         {"--mode", "--freq", "--inverted", "--rate", "--cwid", "--text", "--file", "  -  "}},
        {"decode", {"--mode", "--freq", "--freq-b", "--inverted", "IN.wav|-"}},
    };
    for (const auto& c : cases) {
        const auto r = RunCli({c.command, "--help"});
        EXPECT_EQ(r.exitCode, 0);
        for (const auto& o : c.options) {
            EXPECT_NE(r.out.find(o), std::string::npos) << c.command << " " << o;
        }
    }
    const auto all = RunCli({"--help"});
    EXPECT_NE(all.out.find("encode"), std::string::npos);
    EXPECT_NE(all.out.find("decode"), std::string::npos);
}

}  // namespace
}  // namespace varkona
