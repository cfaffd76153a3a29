#include <QApplication>
#include <QLabel>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "app/ui/CMainFrame.h"
#include "audio/BufferedSoundDevice.h"
#include "textwin/ui/CKbdBufferView.h"
#include "textwin/ui/CRxPane.h"
#include "textwin/ui/CRxView.h"

namespace varkona {
namespace {

// A capture device fed by hand, with no playback.
class HandDevice final : public BufferedSoundDevice {
public:
    std::vector<std::string> InputDeviceNames() override { return {"hand"}; }
    std::vector<std::string> OutputDeviceNames() override { return {}; }

protected:
    bool OnStartCapture(int, int) override { return true; }
    void OnStopCapture() override {}
    bool OnOpenPlayback(int, int) override { return false; }
    void OnClosePlayback() override {}
};

class ReceivePanesTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("varkona-panes-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        std::ofstream(dir_ / "Varkona.ini")
            << "[Station]\nCall=VK0TST\n[Font]\nRxFontColorT=255\nTxFontColor=16711680\n";
        MainWindowOptions o;
        o.frame.settingsFile = dir_ / "Varkona.ini";
        o.frame.dataDir = dir_;
        o.device = std::make_unique<HandDevice>();
        o.manualTimer = true;
        o.rig.catProgram = "/nonexistent/kamrig";
        o.rig.socketPath = dir_ / "link.sock";
        o.messageHook = [](const std::string&) {};
        frame_ = std::make_unique<CMainFrame>(std::move(o));
        frame_->resize(900, 650);
        frame_->show();
        frame_->Start();
        frame_->TickNow();
        QApplication::processEvents();
        frame_->kbdView()->setFocus();
    }
    void TearDown() override {
        frame_.reset();
        std::filesystem::remove_all(dir_);
    }

    QString Header(int view) const { return frame_->rxPane(view)->header()->text(); }

    std::filesystem::path dir_;
    std::unique_ptr<CMainFrame> frame_;
};

TEST_F(ReceivePanesTest, HeadersFollowChannelFrequencyAndMode) {
    ASSERT_TRUE(frame_->rxPane(0)->header()->isVisible());
    frame_->SetChannelFrequency(0, 1500.0, 3, false);
    EXPECT_TRUE(Header(0).startsWith(QString::fromUtf8("Channel A \u00b7 1500.0 Hz")))
        << Header(0).toStdString();
    EXPECT_TRUE(Header(0).endsWith("BPSK31")) << Header(0).toStdString();

    frame_->Perform(CommandId::Bpsk63);
    EXPECT_TRUE(Header(0).endsWith("BPSK63")) << Header(0).toStdString();

    // Two channels: the second pane names B, the transmitting one says so.
    frame_->Perform(CommandId::DualChannel);
    frame_->SetChannelFrequency(1, 1800.0, 3, false);
    QApplication::processEvents();
    ASSERT_TRUE(frame_->rxPane(1)->isVisible());
    EXPECT_TRUE(Header(0).endsWith(QString::fromUtf8("\u00b7 TX"))) << Header(0).toStdString();
    EXPECT_TRUE(Header(1).startsWith(QString::fromUtf8("Channel B \u00b7 1800.0 Hz")))
        << Header(1).toStdString();
    frame_->Perform(CommandId::TransmitB);
    EXPECT_FALSE(Header(0).contains("TX")) << Header(0).toStdString();
    EXPECT_TRUE(Header(1).endsWith("TX")) << Header(1).toStdString();
}

TEST_F(ReceivePanesTest, RetuneAndTransmissionStartNewLinesInTheirColours) {
    ModemEngine& m = frame_->logic().Modem();
    CRxView* rx = frame_->rxView(0);
    m.Channel(0).decodedText = "cq de g4abc";
    frame_->SetChannelFrequency(0, 1200.0, 3, false);  // a click elsewhere
    m.Channel(0).decodedText += "dl1xyz de";
    m.RunAfc();  // AFC steps never break a line
    m.TransferDecodedText(TransferEvent::CaptureBlock);
    // Decoded just before the switch, the echo, then what comes after it.
    m.Channel(0).decodedText += " k";
    m.MarkLineBreak(0);
    m.Channel(0).AddSentCharacter('o');
    m.Channel(0).AddSentCharacter('k');
    m.MarkLineBreak(0);
    m.Channel(0).decodedText += "\x07r";
    m.TransferDecodedText(TransferEvent::CaptureBlock);
    const QString text = rx->toPlainText();
    EXPECT_EQ(text, "cq de g4abc\ndl1xyz de k\nok\nr");
    auto colourAt = [&](int pos) {
        QTextCursor c(rx->document());
        c.setPosition(pos + 1);
        return c.charFormat().foreground().color();
    };
    EXPECT_EQ(colourAt(text.indexOf(" k")), QColor(255, 0, 0));
    EXPECT_EQ(colourAt(text.indexOf("ok")), QColor(0, 0, 255));
    EXPECT_EQ(colourAt(text.lastIndexOf("r")), QColor(255, 0, 0));
}

}  // namespace
}  // namespace varkona
