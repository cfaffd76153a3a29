#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>

#include "support/QtTestApp.h"
#include "textwin/ui/CKbdBufferView.h"
#include "textwin/ui/CRxView.h"

VARKONA_QT_TEST_APPLICATION();

namespace varkona {
namespace {

std::string Drain(CKbdBufferView& v) {
    std::string out;
    while (auto c = v.NextChar()) {
        out.push_back(static_cast<char>(*c));
    }
    return out;
}

QColor ColourAt(QTextEdit& v, int pos) {
    QTextCursor c(v.document());
    c.setPosition(pos + 1);
    return c.charFormat().foreground().color();
}

TEST(CRxView, ShowsTextWithColoursAndLineBreaks) {
    CRxView v;
    v.SetReceiveColour(0x0000ff);  // red
    v.SetSentColour(0x004000);
    v.AppendText("ab\r\ncd\x07\n\re");
    v.AppendText("fx\bg", RxOrigin::Sent);
    EXPECT_EQ(v.toPlainText(), "ab\ncd\nefg");
    EXPECT_EQ(ColourAt(v, 0), QColor(255, 0, 0));
    EXPECT_EQ(ColourAt(v, 8), QColor(0, 64, 0));

    // A retune or the end of a transmission starts a new line; received text
    // keeps its colour whatever comes before or after it.
    v.BreakLine();
    v.AppendText("hi");
    v.BreakLine();
    v.BreakLine();
    v.AppendText("\x01\x7f\x9dyo", RxOrigin::Received);
    EXPECT_EQ(v.toPlainText(), "ab\ncd\nefg\nhi\nyo");
    EXPECT_EQ(ColourAt(v, v.toPlainText().indexOf("hi")), QColor(255, 0, 0));
}

TEST(CRxView, TrimsOldLines) {
    CRxView v;
    for (int i = 0; i < 361; ++i) {
        v.AppendText("line " + std::to_string(i) + "\r");
    }
    // The 361st break pushed the view past 360 lines: the first 100 are gone.
    EXPECT_EQ(v.document()->blockCount(), 262);
    EXPECT_EQ(v.document()->firstBlock().text(), "line 100");
}

// Text keeps arriving while the operator selects or scrolls; scrolled up, the
// view stays put and counts the new lines until they come back to the end.
TEST(CRxView, KeepsPrintingWhileFocusedAndScrolledUp) {
    CRxView v;
    v.resize(300, 120);
    v.show();
    v.activateWindow();
    v.setFocus();
    QApplication::processEvents();
    for (int i = 0; i < 40; ++i) {
        v.AppendText("line " + std::to_string(i) + "\r");
    }
    EXPECT_TRUE(v.toPlainText().contains("line 39"));
    QScrollBar* bar = v.verticalScrollBar();
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_TRUE(v.followsText());

    // A selection survives new text.
    QTextCursor sel(v.document());
    sel.setPosition(0);
    sel.setPosition(4, QTextCursor::KeepAnchor);
    v.setTextCursor(sel);
    bar->setValue(0);  // the operator scrolls up
    EXPECT_FALSE(v.followsText());
    v.AppendText("more\rand more\r");
    EXPECT_TRUE(v.toPlainText().endsWith("and more\n"));
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(v.textCursor().selectedText(), "line");
    EXPECT_EQ(v.newLinesBelow(), 2);
    ASSERT_TRUE(v.newLinesMarker()->isVisible());
    EXPECT_EQ(v.newLinesMarker()->text(), QString("2 new lines \u2193"));

    QTest::mouseClick(v.newLinesMarker(), Qt::LeftButton);
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_TRUE(v.followsText());
    EXPECT_FALSE(v.newLinesMarker()->isVisible());

    // Following, a narrower view still shows the end; a swap shows both ends.
    v.resize(200, 80);
    QApplication::processEvents();
    EXPECT_EQ(bar->value(), bar->maximum());
    CRxView other;
    other.resize(300, 120);
    other.show();
    for (int i = 0; i < 60; ++i) {
        other.AppendText("other " + std::to_string(i) + "\r");
    }
    v.SwapText(other);
    QApplication::processEvents();
    EXPECT_TRUE(v.toPlainText().contains("other 59"));
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_EQ(other.verticalScrollBar()->value(), other.verticalScrollBar()->maximum());
    v.AppendText("x\r");
    EXPECT_EQ(bar->value(), bar->maximum());
}

TEST(CRxView, DoubleClickCapturesWords) {
    CRxView v;
    v.resize(400, 200);
    v.AppendText("de dl/g4abc/p hans 599 tnx\r");
    v.show();
    QApplication::processEvents();
    std::vector<std::pair<QsoField, std::string>> got;
    v.SetCaptureHandler([&](QsoField f, const std::string& w, bool) { got.emplace_back(f, w); });
    static Qt::KeyboardModifiers mods;
    v.queryModifiers = [] { return mods; };

    auto clickAt = [&](int pos) {
        QTextCursor c(v.document());
        c.setPosition(pos);
        const QPoint p = v.cursorRect(c).center() + QPoint(2, 0);
        QTest::mouseDClick(v.viewport(), Qt::LeftButton, Qt::NoModifier, p);
    };
    mods = Qt::NoModifier;
    clickAt(7);   // inside "g4abc"
    clickAt(15);  // "hans"
    clickAt(20);  // "599"
    mods = Qt::ShiftModifier;
    clickAt(20);
    clickAt(15);
    v.queryModifiers = &QGuiApplication::queryKeyboardModifiers;
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got[0], std::make_pair(QsoField::Call, std::string("dl/g4abc/p")));
    EXPECT_EQ(got[1], std::make_pair(QsoField::Name, std::string("hans")));
    EXPECT_EQ(got[2], std::make_pair(QsoField::RstRcvd, std::string("599")));
    EXPECT_EQ(got[3], std::make_pair(QsoField::RstSent, std::string("599")));
    EXPECT_EQ(got[4], std::make_pair(QsoField::Qth, std::string("hans")));
}

TEST(CKbdBufferView, QueueStyleTyping) {
    CKbdBufferView v;
    v.show();
    QTest::keyClicks(&v, "ab");
    QTest::keyClick(&v, Qt::Key_Backspace);
    QTest::keyClicks(&v, "c");
    QTest::keyClick(&v, Qt::Key_Return);
    QTest::keyClick(&v, Qt::Key_Tab);  // moves the focus, types nothing
    EXPECT_EQ(v.toPlainText(), "ac\n");
    EXPECT_EQ(Drain(v), "ac\r");
    // Nothing left to take back: the far end's last character is erased.
    QTest::keyClick(&v, Qt::Key_Backspace);
    EXPECT_EQ(Drain(v), "\b");

    v.TypeChar(0xAE);
    v.TypeChar(13);
    v.InsertText("macro\r");
    EXPECT_EQ(Drain(v), "\xae\rmacro\r");
    EXPECT_TRUE(v.toPlainText().endsWith(QString(QChar(0xAE)) + "\nmacro\n"));

    QTest::keyClicks(&v, "zz");
    v.SetUnderlineStyle(true);
    EXPECT_TRUE(v.toPlainText().isEmpty());
    EXPECT_EQ(Drain(v), "");
}

// The text the mark covers, and whether the view draws it.
QString Waiting(const CKbdBufferView& v) {
    const auto [first, last] = v.waitingRange();
    return v.toPlainText().mid(first, last - first);
}

bool MarkDrawn(const CKbdBufferView& v) {
    const auto marks = v.extraSelections();
    if (marks.size() != 1) {
        return false;
    }
    const auto [first, last] = v.waitingRange();
    return marks[0].cursor.selectionStart() == first && marks[0].cursor.selectionEnd() == last;
}

TEST(CKbdBufferView, QueueStyleMarksWhatIsStillToBeSent) {
    CKbdBufferView v;
    v.show();
    QTest::keyClicks(&v, "cq de");
    QTest::keyClick(&v, Qt::Key_Return);
    EXPECT_EQ(Waiting(v), "cq de\n");
    EXPECT_TRUE(MarkDrawn(v));

    // Each character that goes out leaves the mark.
    ASSERT_EQ(v.NextChar(), std::uint8_t{'c'});
    ASSERT_EQ(v.NextChar(), std::uint8_t{'q'});
    EXPECT_EQ(Waiting(v), " de\n");
    EXPECT_TRUE(MarkDrawn(v));
    EXPECT_EQ(v.textCursor().position(), v.toPlainText().size());  // the caret stays put

    // Erasing waiting text shrinks the mark; a macro and a paste join it.
    QTest::keyClick(&v, Qt::Key_Backspace);
    EXPECT_EQ(Waiting(v), " de");
    v.InsertText("\r\nk");
    QApplication::clipboard()->setText(QString("x") + QChar(0x4e00) + "y");
    v.paste();  // a character with no byte on the air goes out as '?'
    EXPECT_EQ(v.toPlainText(), "cq de\nkx?y");
    EXPECT_EQ(Waiting(v), " de\nkx?y");
    EXPECT_EQ(Drain(v), " de\r\nkx?y");
    EXPECT_EQ(Waiting(v), "");
    EXPECT_TRUE(v.extraSelections().isEmpty());

    // Erasing sent text owes the far end a backspace and marks nothing.
    QTest::keyClick(&v, Qt::Key_Backspace);
    EXPECT_EQ(v.toPlainText(), "cq de\nkx?");
    EXPECT_EQ(Waiting(v), "");

    // Switched off, or in underline style, nothing is marked.
    QTest::keyClicks(&v, "73");
    v.SetMarkWaiting(false);
    EXPECT_EQ(Waiting(v), "73");
    EXPECT_TRUE(v.extraSelections().isEmpty());
    v.SetMarkWaiting(true);
    EXPECT_TRUE(MarkDrawn(v));
    v.SetUnderlineStyle(true);
    QTest::keyClicks(&v, "ab");
    EXPECT_TRUE(v.extraSelections().isEmpty());
    EXPECT_EQ(v.waitingRange(), std::make_pair(0, 0));
}

TEST(CKbdBufferView, WaitingBackgroundIsATintOfEitherBackground) {
    struct Case {
        QColor base, text;
    };
    for (const Case& c : {Case{Qt::white, QColor(0, 64, 0)}, Case{Qt::black, Qt::yellow},
                          Case{QColor(255, 255, 224), Qt::black}}) {
        const QColor tint = CKbdBufferView::WaitingBackground(c.base, c.text);
        // Visibly apart from the background, far nearer to it than to the text.
        const int fromBase = std::abs(tint.lightness() - c.base.lightness());
        const int fromText = std::abs(tint.lightness() - c.text.lightness());
        EXPECT_GE(fromBase, 10) << tint.name().toStdString();
        EXPECT_GT(fromText, 3 * fromBase) << tint.name().toStdString();
    }
}

TEST(CKbdBufferView, UnderlineStyleProtectsSentText) {
    CKbdBufferView v;
    v.SetUnderlineStyle(true);
    v.show();
    QTest::keyClicks(&v, "cq");
    EXPECT_EQ(Drain(v), "cq");
    QTextCursor c(v.document());
    c.setPosition(1);
    EXPECT_TRUE(c.charFormat().fontUnderline());

    // Typing with the caret inside sent text goes to the end, not underlined.
    QTextCursor caret = v.textCursor();
    caret.setPosition(1);
    v.setTextCursor(caret);
    QTest::keyClicks(&v, "x");
    EXPECT_EQ(v.toPlainText(), "cqx");
    c.setPosition(3);
    EXPECT_FALSE(c.charFormat().fontUnderline());
    EXPECT_EQ(Drain(v), "x");

    // Backspace at the end of fully sent text erases it here and there.
    QTest::keyClick(&v, Qt::Key_End);
    QTest::keyClick(&v, Qt::Key_Backspace);
    EXPECT_EQ(v.toPlainText(), "cq");
    QTest::keyClicks(&v, "!");
    EXPECT_EQ(Drain(v), "\b!");

    // Delete inside sent text does nothing.
    caret = v.textCursor();
    caret.setPosition(0);
    v.setTextCursor(caret);
    QTest::keyClick(&v, Qt::Key_Delete);
    EXPECT_EQ(v.toPlainText(), "cq!");

    v.InsertText("de k1abc\r");
    EXPECT_EQ(Drain(v), "de k1abc\r");
}

TEST(TextViews, NewColoursForComingOrAllText) {
    CRxView rx;
    rx.SetReceiveColour(0x0000ff);  // red
    rx.AppendText("ab");
    rx.SetReceiveColour(0xff0000);  // blue, for new text only
    rx.AppendText("cd");
    EXPECT_EQ(ColourAt(rx, 0), QColor(255, 0, 0));
    EXPECT_EQ(ColourAt(rx, 2), QColor(0, 0, 255));
    rx.SetReceiveColour(0x00ff00, true);  // green, shown text too
    EXPECT_EQ(ColourAt(rx, 0), QColor(0, 255, 0));
    rx.AppendText("e");
    EXPECT_EQ(ColourAt(rx, 4), QColor(0, 255, 0));

    // The transmit view's text all takes the colour; sent text stays underlined.
    for (const bool underline : {false, true}) {
        CKbdBufferView kbd;
        kbd.SetUnderlineStyle(underline);
        kbd.show();
        QTest::keyClicks(&kbd, "cq");
        Drain(kbd);
        kbd.SetTextColour(0x0000ff);
        QTest::keyClicks(&kbd, "x");
        for (int pos : {0, 2}) {
            EXPECT_EQ(ColourAt(kbd, pos), QColor(255, 0, 0)) << underline << pos;
        }
        QTextCursor c(kbd.document());
        c.setPosition(1);
        EXPECT_EQ(c.charFormat().fontUnderline(), underline);
    }
}

}  // namespace
}  // namespace varkona
