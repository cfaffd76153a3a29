#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "app/ui/CMainFrame.h"
#include "logbook/LogFile.h"
#include "logbook/ui/CLogBar.h"
#include "logbook/ui/LogBarEdit.h"
#include "logbook/ui/LogbookWindows.h"
#include "rig/LinkClient.h"
#include "support/FakeSoundDevice.h"
#include "support/MainWindowHarness.h"
#include "support/PskTestSignal.h"
#include "textwin/ui/CRxView.h"

namespace varkona {
namespace {

// Another program that takes the log's lock and keeps it until told to let go.
class OtherProgramHoldingTheLog {
public:
    explicit OtherProgramHoldingTheLog(const std::filesystem::path& log) {
        if (::pipe(ready_) != 0 || ::pipe(go_) != 0) {
            ADD_FAILURE() << "pipe";
            return;
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            const int fd = ::open(log.c_str(), O_RDWR | O_CREAT, 0644);
            char c = fd >= 0 && ::flock(fd, LOCK_EX) == 0 ? 'l' : 'x';
            [[maybe_unused]] auto w = ::write(ready_[1], &c, 1);
            [[maybe_unused]] auto r = ::read(go_[0], &c, 1);
            ::_exit(0);
        }
        char c = 0;
        EXPECT_EQ(::read(ready_[0], &c, 1), 1);
        EXPECT_EQ(c, 'l');
    }
    ~OtherProgramHoldingTheLog() {
        LetGo();
        for (int fd : {ready_[0], ready_[1], go_[0], go_[1]}) {
            ::close(fd);
        }
    }
    void LetGo() {
        if (pid_ > 0) {
            EXPECT_EQ(::write(go_[1], "g", 1), 1);
            int status = 0;
            ::waitpid(pid_, &status, 0);
            pid_ = -1;
        }
    }

private:
    int ready_[2] = {-1, -1};
    int go_[2] = {-1, -1};
    pid_t pid_ = -1;
};

class LogSaveWindowTest : public test::MainWindowFixture {};

// The operator saves a contact while another program holds the log's lock
// (rewriting the log) and a station keeps sending: the save does not wait in
// the window. The SAVE button says "saving...", the link answers, the sound
// card's blocks (fed in real time from their own thread, as a card does) are
// all taken, the text arrives whole, and the contact is in the log once the
// lock is free.
TEST_F(LogSaveWindowTest, SavingWhileAnotherProgramHoldsTheLogLosesNothing) {
    WriteIni("[Station]\nCall=VK0TST\n[Sound]\nLastFq=1000\n");
    auto owned = test::HandDevice();
    test::FakeSoundDevice& device = *owned;
    OpenWindow(std::move(owned));
    const auto log = dir_ / LogFile::kFileName;
    OtherProgramHoldingTheLog other(log);

    test::PskSignalOptions sig;
    sig.sampleRate = frame_->logic().SampleRate();
    sig.frequency = 1000.0;
    const std::string text = "023 024 025 026 027";
    const auto audio = test::SynthesizePsk(test::BpskPhases(text, 40, 40), sig);
    std::atomic<bool> fed{false};
    std::thread card([&] {
        const auto block = std::chrono::microseconds(1000000LL * kCaptureBlockSamples /
                                                     static_cast<long long>(sig.sampleRate));
        auto next = std::chrono::steady_clock::now();
        for (std::size_t pos = 0; pos + kCaptureBlockSamples <= audio.size();
             pos += kCaptureBlockSamples) {
            device.Capture(
                {audio.begin() + static_cast<std::ptrdiff_t>(pos),
                 audio.begin() + static_cast<std::ptrdiff_t>(pos + kCaptureBlockSamples)});
            next += block;
            std::this_thread::sleep_until(next);
        }
        fed = true;
    });

    CLogBar* bar = frame_->logbook()->Bar();
    QTest::keyClicks(bar->Edit(CLogBar::CallField), "vk0abc");
    bar->SaveButton()->click();  // comes back with the lock still held
    EXPECT_EQ(bar->SaveButton()->text().toStdString(), "saving...");
    EXPECT_EQ(frame_->logbook()->PendingSaves(), 1u);
    EXPECT_EQ(bar->UnsavedMark()->text().toStdString(), " ");

    // A link client is answered meanwhile.
    std::atomic<bool> answered{false};
    std::string call;
    std::thread client([&] {
        LinkClient c;
        if (c.ConnectUnix((dir_ / "link.sock").string())) {
            c.Request("Info", "MyCall", call);
        }
        answered = true;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return answered.load(); }, 5000));
    client.join();
    EXPECT_EQ(call, "VK0TST");

    EXPECT_TRUE(QTest::qWaitFor([&] { return fed.load(); }, 60000));
    card.join();
    QTRY_VERIFY_WITH_TIMEOUT(
        frame_->rxView(0)->toPlainText().contains(QString::fromStdString(text)), 10000);
    EXPECT_EQ(device.CaptureOverruns(), 0u);
    EXPECT_EQ(test::ReadFile(log), "");  // the lock is still held
    EXPECT_EQ(bar->SaveButton()->text().toStdString(), "saving...");

    other.LetGo();
    QTRY_COMPARE_WITH_TIMEOUT(bar->SaveButton()->text(), QString("SAVE"), 10000);
    const std::string saved = test::ReadFile(log);
    EXPECT_NE(saved.find(";VK0ABC;"), std::string::npos) << saved;
    EXPECT_TRUE(messages_.empty()) << messages_.front();
}

}  // namespace
}  // namespace varkona
