/*
 * Runs the file-backed sound device against WAV files that the tests write themselves. Capture is
 * checked by writing a known ramp or tone, collecting the blocks the device delivers and comparing
 * them with the source, including after a stop, a restart and a rewind. Playback goes the other
 * way: numbered buffers are queued, awaited, and looked up as bytes in the finished file. Both
 * directions share one pattern, which is to wait on the wake descriptor, acknowledge it, then take
 * everything that is ready.
 */
#include "audio/devices/FileSoundDevice.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <numeric>
#include <thread>
#include <vector>

#include "audio/WavFileWriter.h"
#include "spectrum/SpectrumAnalyser.h"
#include "support/TempDir.h"

namespace varkona {
namespace {

// A file in the test program's private temporary folder.
std::filesystem::path TempPath(const std::string& name) {
    // Created on the first call and shared by the whole program, so each test needs a file name of
    // its own.
    static const test::TempDir dir;
    return dir / name;
}

// Takes every block the device captures until its input ends.
std::vector<std::vector<std::int16_t>> CaptureAll(SoundDevice& device) {
    std::vector<std::vector<std::int16_t>> blocks;
    // Bounds the wait: 20000 polls of at most 10 ms are 200 seconds, after which a device that
    // never finishes fails the caller's checks instead of hanging the run.
    for (int spins = 0; spins < 20000; ++spins) {
        pollfd p{device.WakeFd(), POLLIN, 0};
        poll(&p, 1, 10);
        // Acknowledged before the blocks are taken. A wake that arrives during the draining then
        // stays pending for the next poll; in the opposite order it could be wiped out unseen.
        device.AcknowledgeWake();
        while (auto block = device.TakeCaptureBlock()) {
            // The samples are copied before the block is handed back, since the device may fill
            // the same buffer again after that. Without the return it would run out of buffers on
            // a long recording.
            blocks.emplace_back(block->samples.begin(), block->samples.end());
            device.RequeueCapture(*block);
        }
        // Both conditions are needed: the input may have ended while its last blocks are still
        // waiting to be taken.
        if (device.CaptureFinished() && !device.CaptureBlockWaiting()) {
            break;
        }
    }
    return blocks;
}

TEST(FileSoundDevice, CapturesARecordingInFullBlocksAndAShortLastOne) {
    std::vector<std::int16_t> ramp(512 * 60 + 276);
    // The ramp runs from -10000 to 20995 without wrapping, so no value occurs twice and a lost,
    // doubled or swapped block shows in the comparison.
    std::iota(ramp.begin(), ramp.end(), std::int16_t{-10000});
    const auto in = TempPath("ramp.wav");
    ASSERT_EQ(WriteWavFile(ramp.data(), 11025, ramp.size(), in.string(), 0), 0);
    FileSoundDevice device({in.string(), "", false});
    EXPECT_EQ(device.InputDeviceNames().size(), 1u);
    ASSERT_TRUE(device.StartCapture(kPreferredSoundDevice, 11025));
    const auto blocks = CaptureAll(device);
    ASSERT_EQ(blocks.size(), 61u);  // more than the 48 buffers: they circulate
    EXPECT_EQ(blocks.back().size(), 276u);
    std::vector<std::int16_t> joined;
    for (const auto& b : blocks) {
        joined.insert(joined.end(), b.begin(), b.end());
    }
    EXPECT_EQ(joined, ramp);
    device.StopCapture();
    std::filesystem::remove(in);
}

TEST(FileSoundDevice, CaptureStartedAgainResumesTheRecording) {
    std::vector<std::int16_t> ramp(512 * 200);
    // 102400 steps are more than 16 bits hold, so the ramp wraps from 32767 to -32768 on the way
    // and ends at 6863. The start is still unambiguous, and only the start and the very last
    // sample are compared.
    std::iota(ramp.begin(), ramp.end(), std::int16_t{-30000});
    const auto in = TempPath("resume.wav");
    ASSERT_EQ(WriteWavFile(ramp.data(), 11025, ramp.size(), in.string(), 0), 0);
    FileSoundDevice device({in.string(), "", false});
    ASSERT_TRUE(device.StartCapture(kPreferredSoundDevice, 11025));
    std::int16_t first = 0;
    // If no block arrives within the 1000 tries, first stays 0 and differs from ramp[0], which is
    // -30000, so the check below fails.
    for (int spins = 0; spins < 1000; ++spins) {
        if (auto block = device.TakeCaptureBlock()) {
            first = block->samples[0];
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(first, ramp[0]);
    device.StopCapture();
    ASSERT_TRUE(device.StartCapture(kPreferredSoundDevice, 11025));
    const auto blocks = CaptureAll(device);
    ASSERT_FALSE(blocks.empty());
    // Audio after the block already delivered (how far the reader ran ahead before the stop
    // depends on timing), continuing in order to the end of the recording.
    EXPECT_GE(blocks.front()[0], ramp[512]);
    EXPECT_EQ(blocks.back().back(), ramp.back());
    std::filesystem::remove(in);
}

TEST(FileSoundDevice, ARewoundRecordingPlaysAgainFromItsStart) {
    std::vector<std::int16_t> ramp(512 * 3 + 100);
    // Starts at 1 so that no sample is zero and silence could not pass for part of the recording.
    std::iota(ramp.begin(), ramp.end(), std::int16_t{1});
    const auto in = TempPath("again.wav");
    ASSERT_EQ(WriteWavFile(ramp.data(), 11025, ramp.size(), in.string(), 0), 0);
    FileSoundDevice device({in.string(), "", false});
    ASSERT_TRUE(device.StartCapture(kPreferredSoundDevice, 11025));
    // The blocks are ignored; the call only moves the device to the end of the recording.
    CaptureAll(device);
    EXPECT_FALSE(device.RewindCapture());  // not while capturing
    device.StopCapture();
    ASSERT_TRUE(device.StartCapture(kPreferredSoundDevice, 11025));
    EXPECT_TRUE(CaptureAll(device).empty());  // started again at the end: nothing more
    device.StopCapture();

    // Allowed now because capture has been stopped. It takes effect with the next StartCapture(),
    // which then delivers all 1636 samples again.
    ASSERT_TRUE(device.RewindCapture());
    ASSERT_TRUE(device.StartCapture(kPreferredSoundDevice, 11025));
    std::vector<std::int16_t> joined;
    for (const auto& b : CaptureAll(device)) {
        joined.insert(joined.end(), b.begin(), b.end());
    }
    EXPECT_EQ(joined, ramp);
    device.StopCapture();
    EXPECT_FALSE(FileSoundDevice({"", "", false}).RewindCapture());  // no recording
    std::filesystem::remove(in);
}

TEST(FileSoundDevice, ConvertsAnotherSampleRate) {
    const int fileRate = 22050;
    std::vector<std::int16_t> tone(static_cast<std::size_t>(fileRate));
    for (std::size_t i = 0; i < tone.size(); ++i) {
        tone[i] = static_cast<std::int16_t>(
            std::lround(8000.0 * std::sin(2.0 * std::numbers::pi * 1000.0 * i / fileRate)));
    }
    const auto in = TempPath("tone22050.wav");
    ASSERT_EQ(WriteWavFile(tone.data(), fileRate, tone.size(), in.string(), 0), 0);
    FileSoundDevice device({in.string(), "", false});
    ASSERT_TRUE(device.StartCapture(kPreferredSoundDevice, 11025));
    const auto blocks = CaptureAll(device);
    std::size_t total = 0;
    SpectrumAnalyser analyser;
    for (const auto& b : blocks) {
        total += b.size();
        // Only full blocks go to the analyser. One second at 11025 Hz makes 21 of them and a
        // remainder of about 273 samples, which counts in the total alone.
        if (b.size() == 512) {
            analyser.Collect(b);
        }
    }
    EXPECT_NEAR(static_cast<double>(total), 11025.0, 64.0);
    ASSERT_TRUE(analyser.FrameReady());
    const auto& line = analyser.ComputeLevelLine(kFftWindowHann);
    // 1000 / (11025 / 2048) is 185.8, so the peak belongs in bin 186. Samples passed on without
    // conversion would play at half speed and put it near bin 93.
    EXPECT_EQ(std::max_element(line.begin(), line.end()) - line.begin(), 186);  // 1000 Hz
    std::filesystem::remove(in);
}

TEST(FileSoundDevice, PlaybackWritesQueuedBuffersAndReturnsThem) {
    const auto out = TempPath("out.wav");
    FileSoundDevice device({"", out.string(), false});
    // The input path is empty here, so there is nothing to capture from, while playback on the
    // same device still works.
    EXPECT_FALSE(device.StartCapture(kPreferredSoundDevice, 11025));
    ASSERT_TRUE(device.OpenPlayback(kPreferredSoundDevice, 8000));
    for (int i = 0; i < 3; ++i) {
        auto buffer = device.PlaybackBuffer(i);
        // Each buffer holds its index plus one, so the bytes in the file tell which buffer they
        // came from.
        std::fill(buffer.begin(), buffer.end(), static_cast<std::int16_t>(i + 1));
        ASSERT_TRUE(device.QueuePlayback(i));
    }
    std::vector<int> returned;
    for (int spins = 0; spins < 1000 && returned.size() < 3; ++spins) {
        pollfd p{device.WakeFd(), POLLIN, 0};
        poll(&p, 1, 10);
        device.AcknowledgeWake();
        while (auto index = device.TakePlayedBuffer()) {
            returned.push_back(*index);
        }
    }
    EXPECT_EQ(returned, (std::vector<int>{0, 1, 2}));
    // Closed before the file is measured, so that its size and header are final.
    device.ClosePlayback();
    // A 44-byte header, then three buffers of 1024 samples at two bytes each: 6188 bytes.
    EXPECT_EQ(std::filesystem::file_size(out), 44u + 2u * 3072u);
    std::ifstream f(out, std::ios::binary);
    std::vector<char> bytes{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    // The first byte of the second buffer. WAV samples are little-endian, so the low byte comes
    // first and holds the value 2.
    EXPECT_EQ(bytes[44 + 2 * 1024], 2);
    // Offset 24 of the header holds the sample rate, low byte first: 8000 is 0x1F40, so 0x40 is
    // expected.
    EXPECT_EQ(bytes[24], static_cast<char>(8000 & 0xFF));
    std::filesystem::remove(out);
}

TEST(FileSoundDevice, MissingOrBrokenInputFailsToStart) {
    const auto junk = TempPath("junk.wav");
    // The unnamed stream is destroyed at the end of the statement, which writes the text out
    // before the device opens the file.
    std::ofstream(junk) << "not a recording";
    for (const std::string& path : {std::string("/nonexistent/x.wav"), junk.string()}) {
        FileSoundDevice device({path, "", false});
        EXPECT_FALSE(device.StartCapture(kPreferredSoundDevice, 11025));
        EXPECT_FALSE(device.CaptureOpen());
        EXPECT_FALSE(device.LastError().empty());
    }
    std::filesystem::remove(junk);
}

}  // namespace
}  // namespace varkona
