#include <QApplication>
#include <QClipboard>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/ui/CMainFrame.h"
#include "audio/SoundDevice.h"
#include "support/FakeSoundDevice.h"
#include "support/MainWindowHarness.h"
#include "support/PskTestSignal.h"
#include "support/QtTestApp.h"
#include "textwin/ui/CKbdBufferView.h"

VARKONA_QT_TEST_APPLICATION();

namespace varkona {
namespace {

// One thing the operator does in the transmit pane while the transmitter runs.
struct Edit {
    enum Kind { Type, Key, Clip, SendAll, MenuCut } kind;
    std::string text;  // Type: typed; Clip: put on the clipboard
    int key = 0;
    Qt::KeyboardModifiers mods = Qt::NoModifier;
    int times = 1;
};

Edit T(std::string text) {
    return {Edit::Type, std::move(text)};
}
Edit K(int key, Qt::KeyboardModifiers mods = Qt::NoModifier, int times = 1) {
    return {Edit::Key, {}, key, mods, times};
}
Edit Clip(std::string text) {
    return {Edit::Clip, std::move(text)};
}
const Edit kSendAll{Edit::SendAll, {}};
const Edit kMenuCut{Edit::MenuCut, {}};
constexpr auto kCtrl = Qt::ControlModifier;
constexpr auto kShift = Qt::ShiftModifier;

struct EditCase {
    const char* name;
    bool underline;
    std::vector<Edit> edits;
    std::string pane;  // what the pane shows at the end, all of it sent
    // What the far end's screen shows, when not just the pane: text sent and
    // then removed as a whole from the pane stays on the far end's screen.
    const char* air = nullptr;
};

// The far end's screen: backspaces erase, every line break is one.
std::string FarEndScreen(const std::string& bytes) {
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\b') {
            if (!out.empty()) {
                out.pop_back();
            }
        } else if (c == '\r' || c == '\n') {
            if (!(c == '\n' && i > 0 && bytes[i - 1] == '\r')) {
                out.push_back('\n');
            }
        } else if (c != 0) {
            out.push_back(c);
        }
    }
    return out;
}

// The real window over a sound card whose playback the test plays out.
class TransmitPane : public test::MainWindowFixture {
protected:
    void Open() {
        auto owned = test::HandDevice(true);
        device_ = owned.get();
        OpenWindow(std::move(owned));
        QApplication::setActiveWindow(frame_.get());
    }
    std::string Decoded() const {
        return test::DecodeBpsk(
            audio_, device_->lastRate,
            frame_->logic().ChannelFrequency(frame_->logic().TransmitChannel()));
    }

    // Plays the transmitter's audio out, one sound-card buffer at a time.
    void PlayOut(int buffers = 1) {
        for (int i = 0; i < buffers; ++i) {
            const auto block = device_->PlayOut(kPlaybackBlockSamples);
            audio_.insert(audio_.end(), block.begin(), block.end());
            QApplication::processEvents();
        }
    }
    bool AllSent() const {
        CKbdBufferView* kbd = frame_->kbdView();
        if (kbd->underlineStyle()) {
            return kbd->logic().sentPosition() >= kbd->toPlainText().size() &&
                   kbd->logic().pendingBackspaces() == 0;
        }
        return kbd->logic().queue().empty();
    }
    void SendAll() {
        for (int i = 0; i < 2000 && !AllSent(); ++i) {
            PlayOut();
        }
        ASSERT_TRUE(AllSent());
    }

    test::FakeSoundDevice* device_ = nullptr;
    std::vector<std::int16_t> audio_;
};

// The far end's screen without the one stray character the receiver may
// make of the transmitter's lead-in before it locks on (it depends on the
// first symbols, not on the text).
std::string AfterLeadIn(const std::string& screen, const std::string& expected) {
    if (screen.size() == expected.size() + 1 &&
        screen.compare(1, std::string::npos, expected) == 0) {
        return expected;
    }
    return screen;
}

class TransmitPaneEdits : public TransmitPane, public ::testing::WithParamInterface<EditCase> {};

// Whatever the operator does to the text, the far end receives what the
// pane shows: the audio from the sound card is decoded and compared.
TEST_P(TransmitPaneEdits, TheAirCarriesWhatThePaneShows) {
    const EditCase& c = GetParam();
    Open();
    CKbdBufferView* kbd = frame_->kbdView();
    if (c.underline) {
        frame_->Perform(CommandId::UnderlineSent);
    }
    ASSERT_EQ(kbd->underlineStyle(), c.underline);
    kbd->setFocus();
    frame_->Perform(CommandId::Tx);
    ASSERT_EQ(frame_->SoundState(), SoundState::Transmit);
    PlayOut(10);  // the transmitter idles before the first character

    for (const Edit& e : c.edits) {
        switch (e.kind) {
            case Edit::Type:
                QTest::keyClicks(kbd, QString::fromStdString(e.text));
                break;
            case Edit::Key:
                for (int i = 0; i < e.times; ++i) {
                    QTest::keyClick(kbd, static_cast<Qt::Key>(e.key), e.mods);
                }
                break;
            case Edit::Clip:
                QApplication::clipboard()->setText(QString::fromStdString(e.text));
                break;
            case Edit::SendAll:
                SendAll();
                break;
            case Edit::MenuCut:
                frame_->Perform(CommandId::Cut);
                break;
        }
    }
    SendAll();
    PlayOut(40);  // the last character leaves the sound card
    frame_->Perform(CommandId::Rx);

    const QString shown = kbd->toPlainText();
    EXPECT_EQ(shown.toStdString(), c.pane);
    const std::string decoded = Decoded();
    const std::string air = c.air ? std::string(c.air) : c.pane;
    EXPECT_EQ(AfterLeadIn(FarEndScreen(decoded), air), air) << "decoded bytes: " << decoded;
}

INSTANTIATE_TEST_SUITE_P(
    Window, TransmitPaneEdits,
    ::testing::Values(
        // Queue style, edited before anything went out.
        EditCase{"SelectAllDelete",
                 false,
                 {T("AAAA "), K('A', kCtrl), K(Qt::Key_Delete), T("BBBB")},
                 "BBBB"},
        EditCase{"SelectAllBackspace",
                 false,
                 {T("ZZZZ QQQQ"), K('A', kCtrl), K(Qt::Key_Backspace), T("WWWW")},
                 "WWWW"},
        EditCase{"WordDelete",
                 false,
                 {T("hello wrold"), K(Qt::Key_Backspace, kCtrl), T("world")},
                 "hello world"},
        EditCase{"CutTheMiddle",
                 false,
                 {T("abXYcd"), K(Qt::Key_Left, {}, 2), K(Qt::Key_Left, kShift, 2), K('X', kCtrl)},
                 "abcd"},
        EditCase{"EditMenuCut",
                 false,
                 {T("cq cq de"), K(Qt::Key_Left, kShift, 3), kMenuCut, T("pse")},
                 "cq cqpse"},
        EditCase{"PasteOverSelection",
                 false,
                 {T("cq cq xx"), K(Qt::Key_Left, kShift, 2), Clip("de\nk"), K('V', kCtrl)},
                 "cq cq de\nk"},
        EditCase{"TypedInTheMiddle",
                 false,
                 {T("cq d"), K(Qt::Key_Home), T("x"), K(Qt::Key_End), T("e")},
                 "xcq de"},
        EditCase{
            "DeleteForward", false, {T("abcd"), K(Qt::Key_Home), K(Qt::Key_Delete, {}, 2)}, "cd"},
        EditCase{"UndoAndRedo",
                 false,
                 {T("cq"), K(Qt::Key_Return), T("de"), K('Z', kCtrl), K('Z', kCtrl | kShift),
                  K('Z', kCtrl)},
                 "cq\n"},
        // Queue style, edited after some went out.
        EditCase{
            "BackspaceOverSent", false, {T("abc"), kSendAll, K(Qt::Key_Backspace), T("x")}, "abx"},
        EditCase{"WordDeleteOverSent",
                 false,
                 {T("hello wrold"), kSendAll, K(Qt::Key_Backspace, kCtrl), T("world")},
                 "hello world"},
        EditCase{
            "DeleteInSentRefused",
            false,
            {T("abc"), kSendAll, K(Qt::Key_Home), K(Qt::Key_Delete), K(Qt::Key_End, kCtrl), T("d")},
            "abcd"},
        EditCase{"TypingInSentGoesToTheEnd",
                 false,
                 {T("abc"), kSendAll, K(Qt::Key_Left), K(Qt::Key_Left, kShift), T("x")},
                 "abcx"},
        EditCase{"CutInSentRefused",
                 false,
                 {T("abc de"), kSendAll, K(Qt::Key_Home), K(Qt::Key_Right, kShift, 2),
                  K('X', kCtrl), kMenuCut},
                 "abc de"},
        EditCase{"UndoAfterSending", false, {T("abc"), kSendAll, K('Z', kCtrl), T("d")}, "abcd"},
        EditCase{"ClearedAfterSending",
                 false,
                 {T("AAAA "), kSendAll, K('A', kCtrl), K(Qt::Key_Delete), T("BBBB")},
                 "BBBB",
                 "AAAA BBBB"},
        // Underline style: nothing sent can be deleted.
        EditCase{"UnderlineWordDelete",
                 true,
                 {T("hello "), kSendAll, T("wrold"), K(Qt::Key_Backspace, kCtrl), T("world")},
                 "hello world"},
        EditCase{"UnderlineWordDeleteIntoSentRefused",
                 true,
                 {T("hello wrold"), kSendAll, K(Qt::Key_Backspace, kCtrl), T("!")},
                 "hello wrold!"},
        EditCase{"UnderlineCutOfSentRefused",
                 true,
                 {T("cq de"), kSendAll, K('A', kCtrl), K('X', kCtrl), kMenuCut, K(Qt::Key_Delete),
                  T(" k")},
                 "cq de k"},
        EditCase{"UnderlineBackspaceOverSent",
                 true,
                 {T("abc"), kSendAll, K(Qt::Key_Backspace, {}, 2), T("xy")},
                 "axy"},
        EditCase{"UnderlinePasteOverSent",
                 true,
                 {T("abc"), kSendAll, K('A', kCtrl), Clip("de"), K('V', kCtrl)},
                 "abcde"},
        EditCase{
            "UnderlineSelectionInUnsent",
            true,
            {T("ab"), kSendAll, T("cdXY"), K(Qt::Key_Left, kShift, 2), K(Qt::Key_Delete), T("e")},
            "abcde"}),
    [](const ::testing::TestParamInfo<EditCase>& info) { return info.param.name; });

// The default calls and over endings key the transmitter, send their text and
// return to receive by themselves; "Call" only starts an over in the pane.
TEST_F(TransmitPane, DefaultMacrosKeyAndReturnToReceive) {
    Open();
    CKbdBufferView* kbd = frame_->kbdView();
    kbd->setFocus();
    QTest::keyClick(kbd, Qt::Key_F4);
    EXPECT_EQ(kbd->toPlainText(), " DE VK0TST  ");
    EXPECT_EQ(frame_->SoundState(), SoundState::Receive);
    kbd->ClearBuffer();

    const struct {
        std::vector<Qt::Key> keys;
        const char* air;
    } overs[] = {
        {{Qt::Key_F2}, "CQ CQ CQ DE VK0TST pse K "},
        {{Qt::Key_F4, Qt::Key_F5}, " DE VK0TST  BTU  DE VK0TST K "},  // F5 sends what F4 began
        {{Qt::Key_F6}, "73  DE VK0TST SK"},
    };
    for (const auto& over : overs) {
        audio_.clear();
        for (Qt::Key key : over.keys) {
            QTest::keyClick(kbd, key);
        }
        EXPECT_EQ(frame_->SoundState(), SoundState::Transmit) << over.air;
        for (int i = 0; i < 3000 && frame_->SoundState() == SoundState::Transmit; ++i) {
            PlayOut();
            if (i % 10 == 0) {
                frame_->TickNow();
            }
        }
        EXPECT_EQ(frame_->SoundState(), SoundState::Receive) << over.air;
        EXPECT_EQ(AfterLeadIn(FarEndScreen(Decoded()), over.air), over.air);
        kbd->ClearBuffer();
    }
}

}  // namespace
}  // namespace varkona
