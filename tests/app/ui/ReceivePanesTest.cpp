/*
 * Checks the receive panes of a real main window: the header above each pane and the text and
 * colours inside it. Commands and frequency changes go in through the frame, while decoded text is
 * written straight into the modem channel and moved to the view by TransferDecodedText(). The view
 * is therefore compared only after a transfer.
 */
#include <QApplication>
#include <QLabel>

#include <gtest/gtest.h>

#include "app/ui/CMainFrame.h"
#include "modem/ModemEngine.h"
#include "support/MainWindowHarness.h"
#include "textwin/ui/CKbdBufferView.h"
#include "textwin/ui/CRxPane.h"
#include "textwin/ui/CRxView.h"

namespace varkona {
namespace {

class ReceivePanesTest : public test::MainWindowFixture {
protected:
    void SetUp() override {
        // Written before the window opens so that it starts with these values. Red is in the low
        // byte: 255 is pure red and 16711680 (0xFF0000) pure blue, the two colours checked for
        // received and sent text.
        WriteIni("[Station]\nCall=VK0TST\n[Font]\nRxFontColorT=255\nTxFontColor=16711680\n");
        OpenWindow(nullptr, {}, QSize(900, 650));
        frame_->kbdView()->setFocus();
    }

    QString Header(int view) const { return frame_->rxPane(view)->header()->text(); }
};

TEST_F(ReceivePanesTest, HeadersFollowChannelFrequencyAndMode) {
    ASSERT_TRUE(frame_->rxPane(0)->header()->isVisible());
    frame_->SetChannelFrequency(0, 1500.0, TuneTarget::Both, false);
    EXPECT_TRUE(Header(0).startsWith(QString::fromUtf8("Channel A \u00b7 1500.0 Hz")))
        << Header(0).toStdString();
    // The default receiver for the PSK modes is the weak-signal one.
    EXPECT_TRUE(Header(0).endsWith("BPSK31 (weak-signal receiver)")) << Header(0).toStdString();

    frame_->Perform(CommandId::Bpsk63);
    EXPECT_TRUE(Header(0).endsWith("BPSK63 (weak-signal receiver)")) << Header(0).toStdString();

    // Two channels: the second pane names B, the transmitting one says so.
    frame_->Perform(CommandId::DualChannel);
    frame_->SetChannelFrequency(1, 1800.0, TuneTarget::Both, false);
    // Lets pending events run before the visibility of the second pane is checked.
    QApplication::processEvents();
    ASSERT_TRUE(frame_->rxPane(1)->isVisible());
    // With one channel the header ended at the receiver name; the TX mark is expected once there
    // are two.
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
    frame_->SetChannelFrequency(0, 1200.0, TuneTarget::Both, false);  // a click elsewhere
    m.Channel(0).decodedText += "dl1xyz de";
    m.RunAfc();  // AFC steps never break a line
    m.TransferDecodedText(TransferEvent::CaptureBlock);
    // Decoded just before the switch, the echo, then what comes after it.
    m.Channel(0).decodedText += " k";
    m.MarkLineBreak(0);
    m.Channel(0).AddSentCharacter('o');
    m.Channel(0).AddSentCharacter('k');
    m.MarkLineBreak(0);
    // The control character before the "r" must not reach the view; the expected text has only "r"
    // on its last line.
    m.Channel(0).decodedText += "\x07r";
    m.TransferDecodedText(TransferEvent::CaptureBlock);
    const QString text = rx->toPlainText();
    // The retune splits off the first line. " k" arrives after a transfer but before the marked
    // break, so it still joins "dl1xyz de", and the echo "ok" stands between the two breaks.
    EXPECT_EQ(text, "cq de g4abc\ndl1xyz de k\nok\nr");
    auto colourAt = [&](int pos) {
        QTextCursor c(rx->document());
        // A cursor reports the format of the character before it, hence one past the position
        // asked for.
        c.setPosition(pos + 1);
        return c.charFormat().foreground().color();
    };
    EXPECT_EQ(colourAt(text.indexOf(" k")), QColor(255, 0, 0));
    EXPECT_EQ(colourAt(text.indexOf("ok")), QColor(0, 0, 255));
    EXPECT_EQ(colourAt(text.lastIndexOf("r")), QColor(255, 0, 0));
}

}  // namespace
}  // namespace varkona
