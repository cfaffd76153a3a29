/*
 * Provokes failures in the main window and checks that the operator is told about them in a
 * message box that does not block the window. The three cases are a sound output that will not
 * open, a recording that runs out, and a mixer program that exits at once. Open() builds the
 * window with its message hook removed, so real boxes appear. The tests then cause the failure,
 * wait for the box where it comes later, and read its text.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/ui/CMainFrame.h"
#include "audio/SoundEngine.h"
#include "audio/WavFileWriter.h"
#include "audio/devices/FileSoundDevice.h"
#include "support/FakeSoundDevice.h"
#include "support/MainWindowHarness.h"

// Failures the operator would otherwise only notice by what does not happen.

namespace varkona {
namespace {

// A second of quiet hiss: something for the receivers to chew on.
std::vector<std::int16_t> Hiss() {
    std::vector<std::int16_t> s(11025);
    std::uint32_t x = 12345;
    for (auto& v : s) {
        // A linear congruential step that wraps at 32 bits, so the noise is the same in each run.
        // The top ten bits, 0 to 1023, are shifted down to -512..511: the first step gives x =
        // 87628868, whose top bits are 20, so the first sample is -492.
        x = x * 1664525u + 1013904223u;
        v = static_cast<std::int16_t>(static_cast<int>(x >> 22) - 512);
    }
    return s;
}

// Compares the whole label, including the "&" that marks the shortcut key. Returns null when no
// button matches, so callers check before clicking.
QAbstractButton* ButtonCalled(QMessageBox& box, const QString& text) {
    for (QAbstractButton* b : box.buttons()) {
        if (b->text() == text) {
            return b;
        }
    }
    return nullptr;
}

class WindowFailuresTest : public test::MainWindowFixture {
protected:
    // The window with its error boxes shown (not collected), as the operator sees them.
    CMainFrame& Open(std::unique_ptr<SoundDevice> device) {
        WriteIni("[Station]\nCall=VK0TST\n");
        MainWindowOptions o = WindowOptions(std::move(device));
        o.messageHook = nullptr;
        // With the timer manual the test moves the window's work along itself by calling
        // TickNow().
        o.manualTimer = true;
        o.frame.skipWaits = true;
        frame_ = std::make_unique<CMainFrame>(std::move(o));
        frame_->show();
        frame_->Start();
        return *frame_;
    }
};

TEST_F(WindowFailuresTest, ATransmissionThatCannotSoundIsReportedAndTheWindowReceives) {
    auto device = test::HandDevice();
    device->lastError = "Device or resource busy";
    CMainFrame& frame = Open(std::move(device));
    ASSERT_EQ(frame.logic().SoundState(), SoundState::Receive);

    frame.Perform(CommandId::Tx);
    // Checked straight after Perform() with no waiting: the failed start has to be undone within
    // the command itself.
    EXPECT_EQ(frame.logic().SoundState(), SoundState::Receive);
    ASSERT_NE(frame.errorBox(), nullptr);
    EXPECT_TRUE(frame.errorBox()->isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    const std::string text = frame.errorBox()->text().toStdString();
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test. The device's own message has to follow somewhere after it.
    EXPECT_EQ(text.rfind(kSoundOutputErrorText, 0), 0u) << text;
    EXPECT_NE(text.find("Device or resource busy"), std::string::npos) << text;
    frame.errorBox()->close();
}

TEST_F(WindowFailuresTest, TheEndOfARecordingSaysSoAndPlaysItAgain) {
    const auto noise = Hiss();
    const auto wav = dir_ / "short.wav";
    ASSERT_EQ(WriteWavFile(noise.data(), 11025, noise.size(), wav.string(), 0), 0);
    CMainFrame& frame =
        Open(std::make_unique<FileSoundDevice>(FileSoundDevice::Options{wav.string(), "", false}));

    // Looks the box up anew on each call, because the pointer goes back to null once the box has
    // been answered.
    auto ended = [&] { return frame.inputEndBox() != nullptr; };
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            frame.TickNow();
            return ended();
        },
        10000));
    QMessageBox* box = frame.inputEndBox();
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);  // the window stays usable
    EXPECT_TRUE(box->text().contains("short.wav")) << box->text().toStdString();
    // Taken before the replay as the baseline for the count at the end of the test.
    const auto decoded = frame.logic().CapturedSamples();
    EXPECT_GT(decoded, 0u);

    QAbstractButton* again = ButtonCalled(*box, "&Play again");
    ASSERT_NE(again, nullptr);
    again->click();
    // The first box must be gone before the next wait begins; otherwise that wait would see the
    // old box and end at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !ended(); }, 2000));
    // The whole recording goes through once more and the end is said again.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            frame.TickNow();
            return ended();
        },
        10000));
    // A second pass adds the 11025 samples of the recording again, with one capture block allowed
    // as slack.
    EXPECT_GE(frame.logic().CapturedSamples(), decoded + noise.size() - kCaptureBlockSamples);
    frame.inputEndBox()->close();
}

TEST_F(WindowFailuresTest, AMixerProgramThatQuitsAtOnceIsReported) {
    // A stand-in for the volume control that cannot reach the sound server.
    const auto bin = dir_ / "bin";
    std::filesystem::create_directory(bin);
    test::WriteFile(bin / "pavucontrol",
                    "#!/bin/sh\necho 'Gtk-WARNING: theme' >&2\n"
                    "echo 'Connection to PulseAudio failed' >&2\nexit 1\n");
    // The script needs its execute permission, or it could not be started as a program.
    std::filesystem::permissions(bin / "pavucontrol", std::filesystem::perms::owner_all);
    // Copied into a string at once, because setenv() may invalidate the pointer that getenv()
    // returned.
    const std::string oldPath = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    setenv("PATH", (bin.string() + ":" + oldPath).c_str(), 1);

    CMainFrame& frame = Open(test::HandDevice());
    frame.Perform(CommandId::WaterfallDrive);  // volume control off: the desktop's mixer
    // Restored as soon as the command returns, so later tests see the normal path. This relies on
    // the program being looked up during Perform() and not afterwards.
    setenv("PATH", oldPath.c_str(), 1);

    QMessageBox* box = nullptr;
    // The exit is noticed some time after the launch, so the window's message boxes are searched
    // again and again while events are processed.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (auto* b : frame.findChildren<QMessageBox*>()) {
                if (b->isVisible() && b->text().contains("mixer")) {
                    box = b;
                }
            }
            return box != nullptr;
        },
        10000));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);  // the window stays usable
    const std::string why = box->informativeText().toStdString();
    EXPECT_NE(why.find("pavucontrol ended with exit status 1"), std::string::npos) << why;
    EXPECT_NE(why.find("Connection to PulseAudio failed"), std::string::npos) << why;
    EXPECT_EQ(why.find("Gtk-WARNING"), std::string::npos) << why;  // the last line only
    box->close();
}

}  // namespace
}  // namespace varkona
