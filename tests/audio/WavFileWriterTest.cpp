/*
 * Compares written WAV files byte by byte with what they should hold. The one-shot function is
 * checked against a header and samples spelled out by hand, and then serves as the reference for
 * the piecewise writer. Files go into one shared temporary folder, are read back as raw bytes and
 * are removed at the end of the test that made them.
 */
#include "audio/WavFileWriter.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace varkona {
namespace {

std::vector<unsigned char> ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A file in the test program's private temporary folder.
std::filesystem::path TempPath(const char* name) {
    // Static, so the calls share one folder, and two files in use at the same time need different
    // names.
    static const test::TempDir dir;
    return dir / name;
}

TEST(WriteWavFile, WritesTheExactHeaderAndTheRingOldestFirst) {
    const std::int16_t ring[] = {1, -2, 0x1234, -32768};
    const auto path = TempPath("ring.wav");
    // The last argument is the index of the oldest sample: starting at 2, the order is 0x1234,
    // -32768, then round to 1, -2.
    ASSERT_EQ(WriteWavFile(ring, 11025, 4, path.string(), 2), 0);
    // Numbers are little-endian. The RIFF size of 44 is the 36 header bytes after that field plus
    // 8 bytes of samples.
    const std::vector<unsigned char> expected = {
        'R',  'I',  'F',  'F',  44,   0,    0,    0,   'W', 'A', 'V', 'E',
        'f',  'm',  't',  ' ',  16,   0,    0,    0,   1,   0,   1,   0,  // PCM, mono
        0x11, 0x2B, 0,    0,    0x22, 0x56, 0,    0,                      // 11025 Hz, 22050 bytes/s
        2,    0,    16,   0,    'd',  'a',  't',  'a', 8,   0,   0,   0,  //
        0x34, 0x12, 0x00, 0x80, 0x01, 0x00, 0xFE, 0xFF};
    EXPECT_EQ(ReadAll(path), expected);
    std::filesystem::remove(path);
}

TEST(WriteWavFile, EmptyRingGivesAHeaderOnly) {
    const auto path = TempPath("empty.wav");
    ASSERT_EQ(WriteWavFile(nullptr, 8000, 0, path.string(), 0), 0);
    const auto bytes = ReadAll(path);
    ASSERT_EQ(bytes.size(), 44u);
    EXPECT_EQ(bytes[4], 36);
    EXPECT_EQ(bytes[40], 0);
    std::filesystem::remove(path);
}

TEST(WriteWavFile, ReportsAnUnwritablePath) {
    const std::int16_t s[] = {0};
    EXPECT_NE(WriteWavFile(s, 11025, 1, "/nonexistent-dir/x.wav", 0), 0);
}

TEST(WavFileWriter, PiecewiseWritesMatchOneShot) {
    std::vector<std::int16_t> s(5000);
    for (std::size_t i = 0; i < s.size(); ++i) {
        // The product reaches 184963, so the cast wraps and gives samples of both signs.
        s[i] = static_cast<std::int16_t>(i * 37);
    }
    const auto a = TempPath("a.wav");
    const auto b = TempPath("b.wav");
    ASSERT_EQ(WriteWavFile(s.data(), 12000, s.size(), a.string(), 0), 0);
    WavFileWriter w;
    ASSERT_EQ(w.Open(b.string(), 12000), 0);
    ASSERT_EQ(w.Write(std::span(s).first(1234)), 0);
    ASSERT_EQ(w.Write(std::span(s).subspan(1234)), 0);
    ASSERT_EQ(w.Close(), 0);
    EXPECT_EQ(ReadAll(a), ReadAll(b));
    std::filesystem::remove(a);
    std::filesystem::remove(b);
}

}  // namespace
}  // namespace varkona
