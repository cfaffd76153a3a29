/*
 * Shows a contact's fields, its time on, the band list and the command buttons in one bar and
 * keeps them in step with qso_. Typing goes into qso_ through OnEdited and OnTimeOnEdited, and
 * ShowQso copies the contact back into the edits, so it has to run after qso_ is changed by other
 * means. RefreshState derives the mark and the buttons' enabled state from qso_ and the tracked
 * search windows. Keys that leave the bar are caught in eventFilter and go out as signals, as do
 * band choices and search requests.
 */
#include "logbook/ui/CLogBar.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <QToolButton>
#include <algorithm>

#include "logbook/CurrentQso.h"
#include "logbook/LogDate.h"
#include "logbook/ui/LogBarEdit.h"
#include "logbook/ui/LogBarLayout.h"

namespace varkona {

namespace {

QToolButton* MakeButton(const QString& text, const QString& tip, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setToolTip(tip);
    // A click leaves the focus in the field being typed in, and Tab passes the button by.
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    QFont font = button->font();
    font.setBold(true);
    button->setFont(font);
    // Always the whole word: the button never gives up width to its neighbours.
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return button;
}

}  // namespace

CLogBar::CLogBar(CurrentQso& qso, QWidget* parent) : QWidget(parent), qso_(qso) {
    setObjectName("LogBar");
    // Each label stays with its field; the groups wrap into further rows
    // when the bar is too narrow for one, so nothing is squeezed or overlaps.
    layout_ = new LogBarLayout(this);
    layout_->setContentsMargins(4, 2, 4, 2);
    layout_->setSpacing(6);
    layout_->SetRowSpacing(2);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    // A group: widgets side by side at their own sizes, the field taking what
    // the group is given beyond that.
    const auto group = [this](std::initializer_list<QWidget*> widgets, int stretch) {
        // The widgets were made as children of the bar and move into the box here. Labels have a
        // fixed width policy, so in a group with an expanding edit the spare width goes to that
        // edit.
        auto* box = new QWidget(this);
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(3);
        for (QWidget* w : widgets) {
            w->setParent(box);
            row->addWidget(w);
        }
        layout_->AddGroup(box, stretch);
        return box;
    };
    const auto label = [this](const char* text, QWidget* buddy) {
        auto* l = new QLabel(tr(text), this);
        // The "&" in a label's text makes Alt with that letter focus the buddy: "N&otes:" answers
        // to Alt+O. "On:" has none.
        l->setBuddy(buddy);
        l->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        return l;
    };

    // What differs between the text fields: the index into edits_ and labels_, the texts, and the
    // widths counted in characters.
    struct FieldDef {
        Field field;
        const char* label;
        const char* tip;
        int minimumChars;
        int preferredChars;
    };
    const auto addEdit = [&](const FieldDef& def) {
        auto* edit = new LogBarEdit(this);
        edit->setToolTip(tr(def.tip));
        edit->setObjectName(def.label);
        edits_[def.field] = edit;
        // textEdited comes from the user's changes, not from setText, so ShowQso does not end up
        // back in OnEdited.
        connect(edit, &QLineEdit::textEdited, this, &CLogBar::OnEdited);
        // The dropped text is stored in the contact before TabCommand goes out, so its receiver
        // finds qso_ up to date.
        connect(edit, &LogBarEdit::TextDropped, this, [this] {
            OnEdited();
            emit TabCommand();
        });
        edit->installEventFilter(this);
        return edit;
    };
    const FieldDef fieldDefs[] = {
        {CallField, "&Call:", "Enter a call", 7, 9},
        {NameField, "&Name:", "Enter a name", 6, 8},
        {QthField, "&QTH:", "Enter a QTH", 6, 10},
        {RstReceivedField, "Rec'&d:", "Enter received RST", 3, 3},
        {RstSentField, "Sen&t:", "Enter sent RST", 3, 3},
        {NotesField, "N&otes:", "Enter notes", 8, 12},
    };
    // The edits come first, because each label needs its edit as buddy.
    for (const FieldDef& def : fieldDefs) {
        addEdit(def);
    }
    edits_[CallField]->SetUpperCase(true);
    edits_[RstReceivedField]->SetDigitsOnly(true);
    edits_[RstSentField]->SetDigitsOnly(true);
    for (const FieldDef& def : fieldDefs) {
        edits_[def.field]->SetWidthInCharacters(def.minimumChars, def.preferredChars);
        edits_[def.field]->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        labels_[def.field] = label(def.label, edits_[def.field]);
    }
    // The reports never need more than their three digits.
    edits_[RstReceivedField]->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    edits_[RstSentField]->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    timeOn_ = new LogBarEdit(this);
    timeOn_->setObjectName("TimeOn");
    timeOn_->setToolTip(
        tr("Time on (UTC, HH:MM): set when the call is first entered or captured; type to "
           "correct it. Time off is taken when the contact is saved."));
    timeOn_->setPlaceholderText(tr("HH:MM"));
    timeOn_->SetWidthInCharacters(5, 5);
    timeOn_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    timeOn_->installEventFilter(this);
    // A click corrects it; Tab runs through the contact's fields as before.
    timeOn_->setFocusPolicy(Qt::ClickFocus);
    // Each keystroke is tried as a time. When the field loses the focus, ShowTimeOn puts the
    // contact's own time back over an unfinished entry such as "17:4".
    connect(timeOn_, &QLineEdit::textEdited, this, &CLogBar::OnTimeOnEdited);
    connect(timeOn_, &QLineEdit::editingFinished, this, &CLogBar::ShowTimeOn);
    timeOnLabel_ = label("On:", timeOn_);
    timeOnLabel_->setToolTip(timeOn_->toolTip());

    bandList_ = new QComboBox(this);
    bandList_->setToolTip(tr("Choose a band"));
    // Wide enough for the longest band name, whatever the width of the bar.
    bandList_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    bandList_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    bandList_->installEventFilter(this);
    // activated comes only from a choice by the user, so filling the list or setting its index
    // does not count as choosing a band.
    connect(bandList_, &QComboBox::activated, this, &CLogBar::OnBandActivated);
    bandLabel_ = label("&Band:", bandList_);

    mark_ = new QLabel(QStringLiteral(" "), this);
    // The fixed width, room for two asterisks and 2 pixels, keeps the buttons from shifting when
    // the mark comes and goes.
    mark_->setFixedWidth(mark_->fontMetrics().horizontalAdvance(QLatin1Char('*')) * 2 + 2);
    mark_->setAlignment(Qt::AlignCenter);
    mark_->setToolTip(tr("Changed since last saved"));

    save_ = MakeButton(tr("SAVE"), tr("Save QSO data (Alt-A)"), this);
    clear_ = MakeButton(tr("CLEAR"), tr("Clear all fields (Alt-L)"), this);
    search_ = MakeButton(tr("SEARCH"), tr("Search in logfile (Alt-S)"), this);

    // Groups made up of fixed-width widgets pass a stretch of 0. The two reports share one group,
    // so they stay together when the bar wraps.
    group({labels_[CallField], edits_[CallField]}, 2);
    group({timeOnLabel_, timeOn_}, 0);
    group({labels_[NameField], edits_[NameField]}, 2);
    group({labels_[QthField], edits_[QthField]}, 3);
    group({labels_[RstReceivedField], edits_[RstReceivedField], labels_[RstSentField],
           edits_[RstSentField]},
          0);
    group({bandLabel_, bandList_}, 0);
    group({labels_[NotesField], edits_[NotesField]}, 5);
    group({mark_, save_, clear_, search_}, 0);

    connect(save_, &QToolButton::clicked, this, [this] {
        // Asked again, as the button's enabled state dates from the last RefreshState.
        if (qso_.CanSave()) {
            qso_.SaveCommand();
        }
        RefreshState();
    });
    connect(clear_, &QToolButton::clicked, this, [this] {
        qso_.ClearCommand();
        ShowQso();
    });
    connect(search_, &QToolButton::clicked, this, [this] {
        // Refreshing first drops windows that are gone, so the test below goes by the present
        // state and not by that of the last refresh.
        RefreshState();
        if (search_->isEnabled()) {
            emit SearchRequested();
        }
    });

    // The chain runs from the call to the notes, with the band list before the notes as on screen.
    // Its two ends are where eventFilter turns Backtab and Tab into signals, so a change of order
    // has to be made there as well.
    setTabOrder(edits_[CallField], edits_[NameField]);
    setTabOrder(edits_[NameField], edits_[QthField]);
    setTabOrder(edits_[QthField], edits_[RstReceivedField]);
    setTabOrder(edits_[RstReceivedField], edits_[RstSentField]);
    setTabOrder(edits_[RstSentField], bandList_);
    setTabOrder(bandList_, edits_[NotesField]);

    // Comes last because it touches the edits, the mark and the buttons, which must all exist by
    // then.
    ShowQso();
}

int CLogBar::Rows() const {
    return layout_->Rows();
}

QSize CLogBar::sizeHint() const {
    // The width asked for is that of a single row, while the height is what the present width
    // needs, so a narrow bar asks for more height.
    const QSize oneRow = layout_->sizeHint();
    // Before the bar is first shown its width means nothing yet.
    return {oneRow.width(), layout_->heightForWidth(isVisible() ? width() : oneRow.width())};
}

void CLogBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The tool bar holding this bar asks only for the size hint, never for
    // heightForWidth: when the new width needs another number of rows, say so.
    if (layout_->heightForWidth(width()) != height()) {
        // Makes the parent's layout ask for sizeHint again. Once the height fits the width this is
        // skipped, so the resizing settles.
        updateGeometry();
    }
}

void CLogBar::ShowQso() {
    // Must be in the order of the Field values, since edits_ is indexed by them.
    const std::string* values[6] = {&qso_.call,        &qso_.name,    &qso_.qth,
                                    &qso_.rstReceived, &qso_.rstSent, &qso_.notes};
    for (int i = 0; i < 6; ++i) {
        const QString text = QString::fromStdString(*values[i]);
        // An equal text is left alone because setText would move the cursor to the end and drop
        // the selection and the undo history.
        if (edits_[i]->text() != text) {
            // setText never emits textEdited, so this is no edit of the contact.
            edits_[i]->setText(text);
        }
    }
    ShowTimeOn();
    RefreshState();
}

void CLogBar::ShowTimeOn() {
    // The operator's half-typed correction stays while the field has the focus.
    if (timeOn_->hasFocus() && timeOn_->isModified()) {
        return;
    }
    const QString text = qso_.qsoTime > 0
                             ? QString::fromStdString(logdate::Format(qso_.qsoTime, "%H:%M"))
                             : QString();
    if (timeOn_->text() != text) {
        timeOn_->setText(text);
    }
    // Needed when setText was skipped: a typed 17:45 that the contact has taken over equals the
    // text, yet the field still counts as modified and would block later updates while it has the
    // focus.
    timeOn_->setModified(false);
}

void CLogBar::OnTimeOnEdited() {
    // Until the text is a time it shows in red and the contact keeps the time it had, so half an
    // entry never reaches qso_.
    const auto timeOn = TimeOnFromText(timeOn_->text().toStdString(), qso_.TimeOff());
    timeOn_->setStyleSheet(timeOn ? QString() : QStringLiteral("color: red"));
    if (timeOn) {
        qso_.SetTimeOn(*timeOn);
        RefreshState();
    }
}

void CLogBar::RefreshState() {
    mark_->setText(QString::fromStdString(qso_.UnsavedMark()));
    save_->setEnabled(qso_.CanSave());
    clear_->setEnabled(qso_.CanClear());
    // Guards of destroyed windows have turned null. SEARCH is enabled only while no tracked window
    // is left.
    searchWindows_.erase(std::remove_if(searchWindows_.begin(), searchWindows_.end(),
                                        [](const QPointer<QWidget>& w) { return w.isNull(); }),
                         searchWindows_.end());
    search_->setEnabled(searchWindows_.empty());
}

void CLogBar::SetBands(const std::vector<std::string>& names, int position) {
    // Keeps clearing and refilling from reporting index changes to whoever listens to the list.
    const QSignalBlocker block(bandList_);
    bandList_->clear();
    for (const auto& name : names) {
        bandList_->addItem(QString::fromStdString(name));
    }
    // With 10 names, position 9 selects the last, while 10 or -1 selects none.
    bandList_->setCurrentIndex(position >= 0 && position < bandList_->count() ? position : -1);
}

void CLogBar::FocusField(Field field) {
    LogBarEdit* edit = edits_[field];
    edit->setFocus(Qt::OtherFocusReason);
    // Drops a selection left from before and puts the cursor after the text, so that typing adds
    // to the field and does not replace it.
    edit->deselect();
    edit->end(false);
}

void CLogBar::FocusBandList() {
    bandList_->setFocus(Qt::OtherFocusReason);
}

void CLogBar::TrackSearchWindow(QWidget* window) {
    searchWindows_.emplace_back(window);
    // A widget announces its end before its guards clear, so drop it by hand.
    connect(window, &QObject::destroyed, this, [this](QObject* gone) {
        // The window is being destroyed, so only its address is compared and nothing in it is
        // used.
        std::erase_if(searchWindows_, [gone](const QPointer<QWidget>& w) {
            return static_cast<QObject*>(w.data()) == gone;
        });
        RefreshState();
    });
    RefreshState();
}

// Sees the events of the edits, the time field and the band list before they do. Returning true
// ends an event here; what falls through goes on to the widget.
bool CLogBar::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        // Tab, Shift+Tab and Esc are the bar's own (field to field, leaving
        // the bar), not the main window's.
        const auto* key = static_cast<QKeyEvent*>(event);
        // Shift is let through because Shift+Tab arrives as Backtab with Shift set. With Ctrl or
        // Alt the key stays available to the window's shortcuts, so Ctrl+Tab is not taken.
        const bool plain = (key->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier)) == 0;
        if (plain && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab ||
                      key->key() == Qt::Key_Escape)) {
            // An accepted override makes Qt deliver the key as an ordinary KeyPress, which the
            // switch below handles, and not as a shortcut.
            event->accept();
            return true;
        }
    }
    if (event->type() != QEvent::KeyPress) {
        return QWidget::eventFilter(watched, event);
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool noModifiers = (key->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier)) == 0;
    switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // In the call field the call is looked up and the result shown before the bar is left.
            // In the others Enter only leaves.
            if (watched == edits_[CallField]) {
                qso_.LookUpCall();
                qso_.UpdateBar();
                ShowQso();
            }
            emit LeaveBar();
            return true;
        case Qt::Key_Escape:
            // An open band list closes first; Esc on the closed list leaves.
            emit LeaveBar();
            return true;
        case Qt::Key_Tab:
            // Only the last field of the tab chain hands Tab out of the bar; from the others Qt
            // moves the focus along the chain.
            if (noModifiers && !(key->modifiers() & Qt::ShiftModifier) &&
                watched == edits_[NotesField]) {
                emit TabOutForward();
                return true;
            }
            break;
        case Qt::Key_Backtab:
            // The counterpart at the first field of the chain.
            if (watched == edits_[CallField]) {
                emit TabOutBackward();
                return true;
            }
            break;
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}

void CLogBar::OnEdited() {
    // All six texts are passed whichever one changed, so the edits must already show the contact,
    // or old text would overwrite it.
    qso_.SetFromBar(
        edits_[CallField]->text().toStdString(), edits_[NameField]->text().toStdString(),
        edits_[QthField]->text().toStdString(), edits_[RstReceivedField]->text().toStdString(),
        edits_[RstSentField]->text().toStdString(), edits_[NotesField]->text().toStdString());
    RefreshState();
    // Shows a time on that changed along with the edit, but leaves the field alone while the
    // operator is in it.
    if (!timeOn_->hasFocus()) {
        ShowTimeOn();
    }
}

void CLogBar::OnBandActivated(int position) {
    // Directly connected receivers run before the contact is touched, so the refresh below already
    // sees what they changed.
    emit BandChosen(position);
    qso_.TouchQso();
    RefreshState();
}

}  // namespace varkona
