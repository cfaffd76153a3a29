#pragma once

#include <QPointer>
#include <QWidget>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QToolButton;

namespace varkona {

class CurrentQso;
class LogBarEdit;
class LogBarLayout;

// The log bar: the contact being entered (`CurrentQso`), the band list, the
// unsaved mark and the SAVE, CLEAR and SEARCH buttons, meant to be docked at
// the top of the main window. The groups (a label with its field, the
// buttons) sit in one row where the width allows and wrap into more rows where
// it does not; no label, field or button is ever squeezed or overlapped.
//
// Edits of the six fields go straight to the contact. The main window keeps
// the bar in step by calling ShowQso when the contact's values change
// (QsoHost::ShowQsoInBar) and RefreshState when only its state does
// (QsoHost::NotifyQsoItems); it carries out the band choice, the search and
// the focus moves the bar asks for through its signals.
class CLogBar : public QWidget {
    Q_OBJECT
public:
    // The bar's command identifier (the "Log Bar" view toggle).
    static constexpr int kCommandId = 118;

    enum Field { CallField, NameField, QthField, RstReceivedField, RstSentField, NotesField };

    explicit CLogBar(CurrentQso& qso, QWidget* parent = nullptr);

    // Sets the six fields from the contact (not counted as edits), then the mark
    // and the buttons.
    void ShowQso();
    // The "*" mark and the enabling of SAVE, CLEAR and SEARCH.
    void RefreshState();

    // The band list's entries and the selected position.
    void SetBands(const std::vector<std::string>& names, int position);
    // Focuses a field with the caret at the end of its text.
    void FocusField(Field field);
    void FocusBandList();

    // SEARCH stays disabled while `window` (a search result window) is open.
    void TrackSearchWindow(QWidget* window);

    LogBarEdit* Edit(Field field) const { return edits_[field]; }
    // The contact's time on (UTC, "HH:MM"): filled in when the call is first
    // entered or captured; the operator may correct it.
    LogBarEdit* TimeOnEdit() const { return timeOn_; }
    QComboBox* BandList() const { return bandList_; }
    QLabel* UnsavedMark() const { return mark_; }
    QToolButton* SaveButton() const { return save_; }
    QToolButton* ClearButton() const { return clear_; }
    QToolButton* SearchButton() const { return search_; }
    // Rows the groups take at the present width.
    int Rows() const;

    // One row's width; the height of the rows the present width needs (a tool
    // bar asks only for this, never for heightForWidth).
    QSize sizeHint() const override;

signals:
    // The operator chose the band at this list position; the contact has
    // already been touched when the signal returns.
    void BandChosen(int position);
    // SEARCH was clicked: open the log search.
    void SearchRequested();
    // Enter or Esc: the focus leaves the bar for the transmit pane.
    void LeaveBar();
    // Tab in Notes: the focus goes on to the receive pane of the transmitting
    // channel.
    void TabOutForward();
    // Shift+Tab in Call: the focus goes back to the transmit pane.
    void TabOutBackward();
    // A drop replaced a field's text: the focus moves on as the main window's
    // Tab command moves it.
    void TabCommand();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void OnEdited();
    void OnBandActivated(int position);
    void OnTimeOnEdited();
    void ShowTimeOn();

    CurrentQso& qso_;
    LogBarLayout* layout_ = nullptr;
    LogBarEdit* edits_[6] = {};
    QLabel* labels_[6] = {};
    LogBarEdit* timeOn_ = nullptr;
    QLabel* timeOnLabel_ = nullptr;
    QComboBox* bandList_ = nullptr;
    QLabel* bandLabel_ = nullptr;
    QLabel* mark_ = nullptr;
    QToolButton* save_ = nullptr;
    QToolButton* clear_ = nullptr;
    QToolButton* search_ = nullptr;
    std::vector<QPointer<QWidget>> searchWindows_;
    bool showing_ = false;
};

}  // namespace varkona
