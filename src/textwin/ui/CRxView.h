#pragma once

#include <QTextEdit>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "textwin/RxTextFlow.h"
#include "textwin/RxTextRules.h"

class QMenu;
class QToolButton;

namespace varkona {

// A receive view: shows one channel's decoded text, the echo of sent text in its own colour,
// keeps the last few hundred lines, and hands words picked by double-click or
// context menu to the contact being entered.
class CRxView : public QTextEdit {
    Q_OBJECT
public:
    explicit CRxView(QWidget* parent = nullptr);

    // Shows one character from the modem, or the echo of one this station
    // sent (drawn in the sent colour).
    void AppendChar(std::uint8_t c, RxOrigin origin = RxOrigin::Received);
    void AppendText(std::string_view text, RxOrigin origin = RxOrigin::Received);
    // The text that follows belongs elsewhere (a retune, a transmission's
    // start or end): it starts on a new line.
    void BreakLine() { flow_.BreakLine(); }
    // Empties the view.
    void ClearView();
    // Trades text and line state with another view (the channels swapped views).
    void SwapText(CRxView& other);

    // Colours as red + 256 * green + 65536 * blue.
    // The colour for new text; with `toExisting`, all text shown takes it too.
    void SetReceiveColour(int rgb, bool toExisting = false);
    void SetSentColour(int rgb);
    void SetBackgroundColour(int rgb);
    int receiveColour() const { return receiveColour_; }

    // A captured word: its field, its cleaned text, and whether "Add call" asked for it.
    using CaptureHandler = std::function<void(QsoField, const std::string&, bool addCall)>;
    void SetCaptureHandler(CaptureHandler handler) { capture_ = std::move(handler); }
    // Receives the cleaned selection as the text to search the log for.
    void SetSearchTextHandler(std::function<void(const std::string&)> h) {
        searchText_ = std::move(h);
    }
    // The right-click menu's items, as the menu shows them now.
    void PopulateContextMenu(QMenu& menu);
    // "&Search in log...": the action to run and whether it is available now.
    void SetLogSearch(std::function<void()> run, std::function<bool()> enabled) {
        logSearch_ = std::move(run);
        logSearchEnabled_ = std::move(enabled);
    }

    // The cleaned current selection, in Latin-1.
    std::string SelectedWord() const;
    // Stores the current selection in a field, as the context menu does.
    void CaptureSelection(QsoField field, bool addCall = false);

    // Received text is read-only. Keys that would type (printable characters,
    // Backspace, Enter) go to this handler instead, which hands them to the
    // transmit pane; Tab moves the focus on.
    void SetTypedKeyHandler(std::function<void(QKeyEvent*)> handler) {
        typedKey_ = std::move(handler);
    }

    // Text keeps arriving whatever the operator does. While they have scrolled
    // up the view stays where it is and a marker counts the lines that came
    // below; a click on it (or scrolling to the end) follows the text again.
    bool followsText() const { return following_; }
    int newLinesBelow() const { return newLines_; }
    QToolButton* newLinesMarker() const { return marker_; }
    // Shows the end of the text and follows it from now on.
    void ScrollToEnd();

    // Modifier state used for double-click capture; tests may set it.
    static Qt::KeyboardModifiers (*queryModifiers)();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void InsertAtEnd(const QString& text, std::optional<RxOrigin> colour);
    void TrimIfLong();
    bool AtEnd() const;
    void UpdateMarker();

    RxTextFlow flow_;
    int receiveColour_ = 0;
    int sentColour_ = 0x004000;
    CaptureHandler capture_;
    std::function<void(const std::string&)> searchText_;
    std::function<void()> logSearch_;
    std::function<bool()> logSearchEnabled_;
    std::function<void(QKeyEvent*)> typedKey_;
    bool following_ = true;
    // The view moves its own scroll bar: not the operator scrolling.
    bool scrolling_ = false;
    int newLines_ = 0;
    QToolButton* marker_ = nullptr;
};

// Conversions between the program's colour integers and Qt colours.
QColor ColourFromInt(int rgb);
int ColourToInt(const QColor& colour);

}  // namespace varkona
